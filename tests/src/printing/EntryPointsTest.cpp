// Every printing entry point of the one table (host/PrintingEntryPoints.def) is exported by the
// plug-in and runs exactly its own routine: the pages it prints through libkolbrite_plugin.so
// equal the pages its routine prints when called directly, and no two routines print the same
// pages for the same shipment. A line added to the table is covered here without more code; a
// window class without a scenario below fails until one is added.
#include <QLibrary>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "CertificadoFixture.h"
#include "forms/Dialogs.h"
#include "host/Library.h"

namespace {

using DBSyncFn = void (*)(void*, db::Session*, void*);

// One shipment of three rows on a certificate window, the routine called through `chama`; what
// the call leaves (its pages, the job's errors, a dialog, an error) is the result.
std::string Certificado(const std::function<void(db::Session*)>& vincula, const std::function<void(void*)>& chama) {
  std::string resultado;
  forms::ScriptedDialogPresenter dialogs{[&](const std::string& m) { resultado += "dialog: " + m + "\n"; }};
  certtest::Certificado c(vincula);
  c.Sql("INSERT INTO VESKA_VEN.PARAMETROS (CODIGO_EMPRESA, IMPRIME_DADOS_CERTIFICADO, SOMA_FRETE_NOTA) "
        "VALUES (1, 0, 0)");
  c.janela->RDprint1.OnError = [&](mp::TRDprint&, const std::string& m) { resultado += "error: " + m + "\n"; };
  c.Pedido(500, 1, 1001, true, "OBS DO PEDIDO");
  c.Itens(500, 3);
  c.Seleciona({500});
  c.janela->Q_Verifica_Imprime_Dados.Close();
  c.janela->Q_Verifica_Imprime_Dados.ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
  c.janela->Q_Verifica_Imprime_Dados.Open();
  c.janela->VizuviRadioGroup1->SetItemIndex(0);
  c.janela->edVias->setText("2");
  c.janela->Memo1->setPlainText("LINHA DO MEMO");
  TF_CertificadoInspecao* variavel = c.janela.get();
  try {
    chama(&variavel);
  } catch (const std::exception& e) {
    resultado += std::string("raised: ") + e.what() + "\n";
  }
  return c.janela->RDprint1.DumpItems() + resultado;
}

std::string Cenario(const kb::PrintingEntryPoint& e, const std::function<void(db::Session*)>& vincula,
                    const std::function<void(void*)>& chama) {
  if (std::string(e.windowClass) == "TF_CertificadoInspecao") return Certificado(vincula, chama);
  ADD_FAILURE() << e.name << ": no scenario for the window class " << e.windowClass;
  return std::string();
}

TEST(PrintingEntryPointsTest, EachIsExportedAndRunsExactlyItsRoutine) {
  const std::vector<kb::PrintingEntryPoint>& entries = kb::PrintingEntryPoints();
  ASSERT_FALSE(entries.empty());

  // The routines called directly in the library linked into the test.
  std::map<std::string, std::string> esperado;
  for (const kb::PrintingEntryPoint& e : entries) {
    SCOPED_TRACE(e.name);
    esperado[e.name] = Cenario(e, nullptr, [&](void* janela) { e.call(janela); });
    EXPECT_NE(esperado[e.name].find(";64;"), std::string::npos) << "the routine printed nothing:\n"
                                                                  << esperado[e.name];
  }
  std::set<std::string> distintos;
  for (const auto& [nome, paginas] : esperado) distintos.insert(paginas);
  EXPECT_EQ(distintos.size(), esperado.size()) << "two routines print the same pages: the test cannot tell them apart";

  // The same calls through the plug-in's exports.
  QLibrary plugin(QString(KB_BINARY_DIR) + "/bin/libkolbrite_plugin.so");
  ASSERT_TRUE(plugin.load()) << plugin.errorString().toStdString();
  auto dbsync = reinterpret_cast<DBSyncFn>(plugin.resolve("DBSync"));
  ASSERT_NE(dbsync, nullptr);
  const auto vincula = [dbsync](db::Session* s) { dbsync(nullptr, s, nullptr); };
  for (const kb::PrintingEntryPoint& e : entries) {
    SCOPED_TRACE(e.name);
    auto exportada = reinterpret_cast<void (*)(void*)>(plugin.resolve(e.name));
    if (!exportada) {
      ADD_FAILURE() << e.name << " is not exported";
      continue;
    }
    EXPECT_EQ(Cenario(e, vincula, [&](void* janela) { exportada(janela); }), esperado[e.name])
        << e.name << " does not run " << e.routine;
  }
  if (auto libExit = reinterpret_cast<void (*)()>(plugin.resolve("LibExit"))) libExit();
  plugin.unload();
}

}  // namespace
