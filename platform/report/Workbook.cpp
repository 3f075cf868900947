#include "report/Workbook.h"

#include <dlfcn.h>

#include <mutex>

#include "forms/core/Exception.h"
#include "forms/core/Folders.h"

namespace report {

std::unique_ptr<Workbook> NewWorkbook(const std::string& path, const std::string& sheetName) {
  static Workbook* (*make)(const std::string*, const std::string*) = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    if (void* h = forms::OpenModuleBeside(reinterpret_cast<const void*>(&NewWorkbook), "libkb_workbook.so"))
      make = reinterpret_cast<Workbook* (*)(const std::string*, const std::string*)>(
          dlsym(h, "kb_workbook_new"));
  });
  if (!make) throw forms::Exception("The workbook module libkb_workbook.so is missing");
  return std::unique_ptr<Workbook>(make(&path, &sheetName));
}

}  // namespace report
