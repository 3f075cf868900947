#include "forms/core/Module.h"

#include <dlfcn.h>

#include <string>

namespace forms {

void* LoadModuleBeside(const void* anchor, const char* fileName) {
  Dl_info info{};
  std::string folder;
  if (dladdr(anchor, &info) && info.dli_fname) {
    const std::string own = info.dli_fname;
    folder = own.substr(0, own.rfind('/') + 1);
  }
  return dlopen((folder + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace forms
