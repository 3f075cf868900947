// The plug-in's exported entry points. Only these leave the library; everything else is hidden.
#include "db/Session.h"
#include "forms/core/Folders.h"
#include "host/Library.h"
#include "host/PrintingRoutines.h"

#define KB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// The units' start-up when the host loads the library.
struct LibraryStartUp {
  LibraryStartUp() { kb::LibraryLoad(forms::HostProgramFolder()); }
} g_startUp;
}  // namespace

KB_EXPORT void DBSync(void* /*application*/, db::Session* handle, void* /*screen*/) {
  kb::DBSync(handle);
}

KB_EXPORT void LibExit() {
  kb::LibraryExit();
}

KB_EXPORT void Ex_F_Recepcao_Produto(void* /*application*/, bool modal) {
  kb::Ex_F_Recepcao_Produto(modal);
}

#define KB_PRINTING_ENTRY(exportName, routine, windowClass) \
  KB_EXPORT void exportName(windowClass** window) {         \
    routine(window);                                        \
  }
#include "host/PrintingEntryPoints.def"
#undef KB_PRINTING_ENTRY
