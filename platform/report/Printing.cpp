#include "report/Printing.h"

#include <dlfcn.h>

#include <mutex>

#include "forms/core/Exception.h"
#include "forms/core/Folders.h"

namespace report {

PrintSupport& Printing() {
  static PrintSupport* support = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    if (void* h = forms::OpenModuleBeside(reinterpret_cast<const void*>(&Printing), "libkb_print_support.so"))
      if (auto get = reinterpret_cast<PrintSupport* (*)()>(dlsym(h, "kb_print_support"))) support = get();
  });
  if (!support) throw forms::Exception("The printing module libkb_print_support.so is missing");
  return *support;
}

void PrinterDeleter::operator()(QPrinter* printer) const {
  if (printer) Printing().DeletePrinter(printer);
}

}  // namespace report
