#include "printers/CupsLibrary.h"

#include <dlfcn.h>

namespace printers::internal {

namespace {

template <typename F>
bool Resolve(void* handle, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(handle, name));
  return f != nullptr;
}

CupsLibrary LoadCups() {
  CupsLibrary c;
  void* h = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!h) return c;
  c.loaded =
      Resolve(h, "cupsLastError", c.cupsLastError) &&
      Resolve(h, "cupsLastErrorString", c.cupsLastErrorString) &&
      Resolve(h, "cupsAddOption", c.cupsAddOption) && Resolve(h, "cupsFreeOptions", c.cupsFreeOptions) &&
      Resolve(h, "cupsCreateJob", c.cupsCreateJob) && Resolve(h, "cupsStartDocument", c.cupsStartDocument) &&
      Resolve(h, "cupsWriteRequestData", c.cupsWriteRequestData) &&
      Resolve(h, "cupsFinishDocument", c.cupsFinishDocument) &&
      Resolve(h, "cupsCancelJob2", c.cupsCancelJob2) && Resolve(h, "cupsGetDests2", c.cupsGetDests2) &&
      Resolve(h, "cupsFreeDests", c.cupsFreeDests) && Resolve(h, "cupsServer", c.cupsServer) &&
      Resolve(h, "httpConnect2", c.httpConnect2) && Resolve(h, "httpClose", c.httpClose) &&
      Resolve(h, "ippPort", c.ippPort) && Resolve(h, "ippNewRequest", c.ippNewRequest) &&
      Resolve(h, "ippAddString", c.ippAddString) && Resolve(h, "ippFindAttribute", c.ippFindAttribute) &&
      Resolve(h, "ippGetInteger", c.ippGetInteger) && Resolve(h, "ippGetString", c.ippGetString) &&
      Resolve(h, "ippGetCount", c.ippGetCount) && Resolve(h, "ippDelete", c.ippDelete) &&
      Resolve(h, "cupsDoRequest", c.cupsDoRequest) && Resolve(h, "cupsUser", c.cupsUser);
  // The library stays loaded for the life of the process (its threads and state outlive calls).
  return c;
}

}  // namespace

const CupsLibrary& Cups() {
  static const CupsLibrary library = LoadCups();
  return library;
}

}  // namespace printers::internal
