#include "host/Library.h"

#include <dlfcn.h>

#include <QPointer>
#include <algorithm>
#include <iostream>
#include <memory>

#include "base/C_PesquisaGlobal.h"
#include "base/C_PesquisaGlobal2.h"
#include "base/C_PesquisaGlobal5.h"
#include "base/C_PesquisaGlobalXE.h"
#include "base/U_Datamodule_Library.h"
#include "base/U_Erro.h"
#include "base/U_VESKA.h"
#include "db/TDatabase.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/core/SysUtils.h"
#include "host/PrintingRoutines.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "printers/RawPrinter.h"
#include "reception/U_EtiquetaDevida.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Encerrar.h"
#include "reception/U_Recepcao_Produto_Janelas.h"

namespace kb {
namespace {

bool g_loaded = false;
// The start-up runs while the plug-in's static objects are still being made (the exported
// start-up object comes first): what it keeps lives in a function-local static, made on first use.
std::string& HostFolder() {
  static std::string folder;
  return folder;
}

// The library-wide objects in their load order, freed by LibExit in the same order (each
// variable is cleared before its object is freed). The windows are made on the first use of
// their names (base::LibraryWindow): the load only makes the names usable.
struct LibraryObject {
  const char* name;
  void (*create)();
  void (*destroy)();
};

const LibraryObject kLibraryObjects[] = {
    {"TF_PesquisaGlobal", [] { F_PesquisaGlobal.Enable(); }, [] { F_PesquisaGlobal.Free(); }},
    {"TF_PesquisaGlobal2", [] { F_PesquisaGlobal2.Enable(); }, [] { F_PesquisaGlobal2.Free(); }},
    {"TF_PesquisaGlobal5", [] { F_PesquisaGlobal5.Enable(); }, [] { F_PesquisaGlobal5.Free(); }},
    {"TF_PesquisaGlobalXE", [] { F_PesquisaGlobalXE.Enable(); }, [] { F_PesquisaGlobalXE.Free(); }},
    {"TF_Erro", [] { F_Erro.Enable(); }, [] { F_Erro.Free(); }},
    {"TDataModule_Library", [] { DataModule_Library = new TDataModule_Library(HostFolder()); },
     [] {
       TDataModule_Library* p = DataModule_Library;
       DataModule_Library = nullptr;
       delete p;
     }},
};

// Keeps this library's code in memory for the rest of the process, whatever the host unloads: a
// thread that still runs it must find it there.
void KeepCodeLoaded() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&KeepCodeLoaded), &info) == 0 || !info.dli_fname) return;
  // Marks the loaded object as never to be unloaded; the handle itself is not needed.
  dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// The data module of a library exit that abandoned label batches: freed once they have ended.
TDataModule_Library* g_abandonedDataModule = nullptr;

void FreeAbandonedDataModule() {
  if (!g_abandonedDataModule || LotesEtiquetaAtivos() > 0) return;
  delete g_abandonedDataModule;
  g_abandonedDataModule = nullptr;
}

ReceptionWindowFactory g_receptionFactory;
std::vector<std::unique_ptr<ReceptionWindow>> g_modelessWindows;

// The reception list window as the entry point shows it; a modeless window hides on close and
// lives until LibExit.
class JanelaRecepcao : public ReceptionWindow {
 public:
  JanelaRecepcao() : janela_(new TF_Recepcao_Produto(forms::Application::Instance().Owner())) {}
  ~JanelaRecepcao() override { delete janela_.data(); }
  void ShowModal() override { janela_->ShowModal(); }
  void Show() override { janela_->Show(); }

 private:
  QPointer<TF_Recepcao_Produto> janela_;
};

template <typename Window, void (*Routine)(Window**)>
void CallRoutine(void* window) {
  Routine(static_cast<Window**>(window));
}

}  // namespace

void LibraryLoad(const std::string& hostFolder) {
  if (g_loaded) return;
  FreeAbandonedDataModule();
  HostFolder() = hostFolder;
  for (const auto& o : kLibraryObjects) o.create();
  // The reception list's detail windows, which the list knows only through their factory.
  InstalaJanelasRecepcao();
  // A printer that stops taking data is told once, and its return once.
  InstalaAvisosImpressora();
  // The labels a stop left owed are offered when the printer is back, whatever window is open.
  recepcao::InstalaOfertaEtiquetasDevidas();
  // Label files a killed station left behind go.
  LimpaArquivosEtiquetaOrfaos();
  forms::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
  g_loaded = true;
}

bool LibraryLoaded() {
  return g_loaded;
}

void LibraryExit() {
  FreeAbandonedDataModule();
  if (!g_loaded) return;
  // Live label batches use the data module's session and show messages: they end first. They go
  // on for a bounded time without showing anything, then stop (their waits for a printer are
  // cancelled: what a printer had started to take still reaches it whole); the operator is told
  // once what was not printed (those labels stay owed where their windows recorded them).
  TSaidaLotesEtiqueta saida;
  {
    forms::HourglassCursor ampulheta;
    saida = EncerrarLotesEtiqueta(EsperaSaidaLotes(), std::chrono::seconds(5));
  }
  if (saida.aindaAtivos > 0 || printers::PendingDocuments() > 0) {
    // A batch thread is still inside the library (a database or print server that does not
    // answer), or a label a printer stopped taking is still being finished in the background and
    // holds the library's code (what to run once it got there, which the exit has disabled): the
    // code stays mapped after the host unloads it, and the data module a batch uses stays until
    // it has ended.
    KeepCodeLoaded();
  }
  if (!saida.interrompidos.empty() || !saida.portasComEtiquetaCortada.empty()) {
    std::string text;
    if (!saida.interrompidos.empty()) {
      // What was not printed, and apart what the printer had whole without confirming it.
      std::string contagem;
      if (saida.etiquetasNaoImpressas > 0 || saida.etiquetasIncertas == 0)
        contagem = std::to_string(saida.etiquetasNaoImpressas) + " etiqueta(s) não impressa(s)";
      if (saida.etiquetasIncertas > 0)
        contagem +=
            (contagem.empty() ? "" : " e ") + std::to_string(saida.etiquetasIncertas) +
            " etiqueta(s) que a impressora recebeu inteira(s) sem confirmar (podem ter sido impressas)";
      text = "Impressão de etiquetas interrompida ao sair: " + contagem + " em " +
             std::to_string(saida.interrompidos.size()) + " lote(s).";
      for (const auto& b : saida.interrompidos) text += "\r" + b;
    }
    for (const auto& porta : saida.portasComEtiquetaCortada)
      text += (text.empty() ? "" : "\r") + std::string("A impressora da porta ") + porta +
              " ficou com o início de uma etiqueta que não será impressa: a próxima etiqueta desta porta "
              "descarta esse início antes de imprimir.";
    forms::MessageDlg(text, forms::mtWarning, {forms::mbOK});
  }
  // The outcomes of notifications this station could not write yet (a busy database): written
  // now, or the operator is told what is still owed.
  recepcao::GravaNotificacoesDevidasAoSair();
  recepcao::RemoveOfertaEtiquetasDevidas();
  RemoveAvisosImpressora();
  g_modelessWindows.clear();
  // The handler DBSync installed goes with the error window (and with the library's code).
  forms::Application::Instance().SetOnException(nullptr);
  if (saida.aindaAtivos > 0) {
    g_abandonedDataModule = DataModule_Library;
    DataModule_Library = nullptr;
  }
  for (const auto& o : kLibraryObjects) o.destroy();
  ServicosRecepcao().Detalhe = nullptr;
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
  if (!DataModule_Library || !F_Erro.Usable()) throw forms::Exception("Biblioteca não carregada.");
  // 2. The error window becomes the library's exception handler.
  forms::Application::Instance().SetOnException([](const std::exception& e) {
    if (!F_Erro.Usable()) throw forms::Exception(e.what());  // after LibExit: the plain error message
    F_Erro->Translate(nullptr, e);
  });
  db::TDatabase& database = DataModule_Library->Database1;
  // Label batches running meanwhile wait for the rebinding to end instead of meeting the
  // component without its session; their own datasets stay open under them.
  const db::TDatabase::Rebinding rebinding(database);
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
  // 10. The indexes the reception's look-ups of the call log need: their lack said once.
  recepcao::ConfereIndicesLogIntegracao(std::cerr);
  // 11. What an earlier run at this station could not write in the call log, written first.
  recepcao::RetomaNotificacoesDevidas();
}

void SetReceptionWindowFactory(ReceptionWindowFactory factory) {
  g_receptionFactory = std::move(factory);
}

int OpenReceptionWindows() {
  return static_cast<int>(g_modelessWindows.size());
}

void Ex_F_Recepcao_Produto(bool modal) {
  std::unique_ptr<ReceptionWindow> window(g_receptionFactory ? g_receptionFactory() : new JanelaRecepcao);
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
  {#exportName, #routine, #windowClass, &CallRoutine<windowClass, &routine>},
#include "host/PrintingEntryPoints.def"
#undef KB_PRINTING_ENTRY
  };
  return entries;
}

const PrintingEntryPoint* FindPrintingEntryPoint(const std::string& name) {
  const auto& entries = PrintingEntryPoints();
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const PrintingEntryPoint& e) { return name == e.name; });
  return it == entries.end() ? nullptr : &*it;
}

}  // namespace kb
