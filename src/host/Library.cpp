#include "host/Library.h"

#include <algorithm>
#include <memory>

#include "base/U_Datamodule_Library.h"
#include "base/U_VESKA.h"
#include "db/TDatabase.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/core/SysUtils.h"
#include "host/PrintingRoutines.h"

namespace kb {
namespace {

bool g_loaded = false;
std::string g_hostFolder;

// The library-wide objects: created at load in this order, freed by LibExit in the same order
// (each variable is cleared before its object is freed).
struct LibraryObject {
  const char* name;
  void (*create)();
  void (*destroy)();
};

const LibraryObject kLibraryObjects[] = {
    {"TDataModule_Library", [] { DataModule_Library = new TDataModule_Library(g_hostFolder); },
     [] {
       TDataModule_Library* p = DataModule_Library;
       DataModule_Library = nullptr;
       delete p;
     }},
};

ReceptionWindowFactory g_receptionFactory;
std::vector<std::unique_ptr<ReceptionWindow>> g_modelessWindows;

template <typename Window, void (*Routine)(Window**)>
void CallRoutine(void* window) {
  Routine(static_cast<Window**>(window));
}

}  // namespace

void LibraryLoad(const std::string& hostFolder) {
  if (g_loaded) return;
  g_hostFolder = hostFolder;
  for (const auto& o : kLibraryObjects) o.create();
  forms::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
  g_loaded = true;
}

bool LibraryLoaded() { return g_loaded; }

void LibraryExit() {
  if (!g_loaded) return;
  g_modelessWindows.clear();
  for (const auto& o : kLibraryObjects) o.destroy();
  g_loaded = false;
}

std::vector<std::string> LibraryObjectNames() {
  std::vector<std::string> names;
  for (const auto& o : kLibraryObjects) names.emplace_back(o.name);
  return names;
}

void DBSync(db::Session* handle) {
  // 1. The application object's window handle.
  forms::Application::Instance().HandleNeeded();
  // 2. The error window becomes the exception handler once it exists (installed with it).
  if (!DataModule_Library) throw forms::Exception("Biblioteca não carregada.");
  db::TDatabase& database = DataModule_Library->Database1;
  // 3. Close the datasets and the component.
  database.CloseDataSets();
  database.Close();
  // 4. Adopt the host's handle (not a connect: the after-connect step does not run).
  database.SetHandle(handle);
  // 5. The parameters the host left in the session table.
  const std::string parametros = LeParametrosSessaoBDE();
  // 6. to 8. Drop the handle, replace the parameter list, adopt the handle again.
  database.SetHandle(nullptr);
  database.Params.SetText(parametros);
  database.SetHandle(handle);
  // 9. The interface language.
  int64_t idioma = 1;
  if (!forms::TryStrToInt(database.Params.Values("LANGUAGE"), idioma)) idioma = 1;
  DataModule_Library->SetActiveLanguage(static_cast<int>(idioma));
}

void SetReceptionWindowFactory(ReceptionWindowFactory factory) { g_receptionFactory = std::move(factory); }

int OpenReceptionWindows() { return static_cast<int>(g_modelessWindows.size()); }

void Ex_F_Recepcao_Produto(bool modal) {
  if (!g_receptionFactory) throw forms::Exception("Recepção de produtos indisponível.");
  std::unique_ptr<ReceptionWindow> window(g_receptionFactory());
  const double servidor = DataHoraServidor();
  const double local = forms::Now();
  if (!modal) {
    window->Show();
    g_modelessWindows.push_back(std::move(window));
    return;
  }
  if (servidor - 0.125 > local || servidor + 0.125 < local) {
    forms::Application::MessageBox("Data/hora do servidor é muito diferente do computador local.",
                                   ".:: Advertência ::.", forms::MB_OK | forms::MB_ICONWARNING);
    return;
  }
  window->ShowModal();
}

const std::vector<PrintingEntryPoint>& PrintingEntryPoints() {
  static const std::vector<PrintingEntryPoint> entries = {
#define KB_PRINTING_ENTRY(exportName, routine, windowClass) \
  {#exportName, #routine, &CallRoutine<windowClass, &routine>},
#include "host/PrintingEntryPoints.def"
#undef KB_PRINTING_ENTRY
  };
  return entries;
}

const PrintingEntryPoint* FindPrintingEntryPoint(const std::string& name) {
  const auto& entries = PrintingEntryPoints();
  auto it = std::find_if(entries.begin(), entries.end(), [&](const PrintingEntryPoint& e) { return name == e.name; });
  return it == entries.end() ? nullptr : &*it;
}

}  // namespace kb
