// Every printing entry point of the one table (host/PrintingEntryPoints.def) is exported by the
// plug-in and runs exactly its own routine: the pages it prints through libkolbrite_plugin.so
// equal the pages its routine prints when called directly, and no two routines print the same
// pages for the same shipment. A line added to the table is covered here without more code; a
// window class without a scenario below fails until one is added.
#include <gtest/gtest.h>
#include <QLibrary>

#include <map>
#include <set>

#include "CertificadoFixture.h"
#include "JanelaAvulsa.h"
#include "forms/Dialogs.h"
#include "host/Library.h"
#include "hostwindows/TF_CertificadoInspecaoAvulsa.h"
#include "support/TestPaths.h"

namespace {

using DBSyncFn = void (*)(void*, db::Session*, void*);

// One shipment of three rows on a certificate window, the routine called through `chama`; what
// the call leaves (its pages, the job's errors, a dialog, an error) is the result.
std::string Certificado(const std::function<void(db::Session*)>& vincula,
                        const std::function<void(void*)>& chama) {
  std::string resultado;
  forms::ScriptedDialogPresenter dialogs{[&](const std::string& m) { resultado += "dialog: " + m + "\n"; }};
  certtest::Certificado c(vincula);
  c.Sql(
      "INSERT INTO VESKA_VEN.PARAMETROS (CODIGO_EMPRESA, IMPRIME_DADOS_CERTIFICADO, SOMA_FRETE_NOTA) "
      "VALUES (1, 0, 0)");
  // Both jobs record their errors (some routines print on the second), so no error box waits.
  c.janela->RDprint1.OnError = [&](mp::TRDprint&, const std::string& m) {
    resultado += "error: " + m + "\n";
  };
  c.janela->RDprint2.OnError = [&](mp::TRDprint&, const std::string& m) {
    resultado += "error 2: " + m + "\n";
  };
  c.Pedido(500, 1, 1001, true, "OBS DO PEDIDO");
  c.Itens(500, 3);
  c.Seleciona({500});
  c.janela->Q_Verifica_Imprime_Dados.Close();
  c.janela->Q_Verifica_Imprime_Dados.ParamByName("CODIGO_EMPRESA").SetAsInteger(1);
  c.janela->Q_Verifica_Imprime_Dados.Open();
  c.janela->VizuviRadioGroup1->SetItemIndex(0);
  c.janela->edVias->setText("2");
  c.janela->Memo1->setPlainText("LINHA DO MEMO");
  // Both jobs open and large enough for every form, as the host sizes them per routine.
  for (mp::TRDprint* job : {&c.janela->RDprint1, &c.janela->RDprint2}) {
    job->Close();
    job->TamanhoQteLinhas = 99;
    job->TamanhoQteColunas = 200;
    job->Open();
  }
  TF_CertificadoInspecao* variavel = c.janela.get();
  try {
    chama(&variavel);
  } catch (const std::exception& e) {
    resultado += std::string("raised: ") + e.what() + "\n";
  }
  return c.janela->RDprint1.DumpItems() + "--- RDprint2\n" + c.janela->RDprint2.DumpItems() + resultado;
}

// The stand-alone window with two typed items, its company query open and its job open.
std::string Avulso(const std::function<void(db::Session*)>& vincula,
                   const std::function<void(void*)>& chama) {
  std::string resultado;
  forms::ScriptedDialogPresenter dialogs{[&](const std::string& m) { resultado += "dialog: " + m + "\n"; }};
  QTemporaryDir folder;
  erp::TestDatabase erp;
  if (vincula) {
    vincula(&erp.Session());
  } else {
    kb::LibraryLoad(folder.path().toStdString());
    kb::DBSync(&erp.Session());
  }
  forms::SetClock([] { return forms::EncodeDate(2024, 3, 7) + forms::EncodeTime(9, 0, 0, 0); });
  erp->Execute(
      "INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, UF, SIF) "
      "VALUES (1, 'Frigorífico Vale do Tarumã Ltda', 'Campo Verde', 'MT', 2817)");
  for (int i = 1; i <= 2; ++i) {
    erp->Execute(
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (:p, :p, :d)",
        {{"p", i}, {"d", "CORTE BOVINO " + std::to_string(i)}});
    erp->Execute(
        "INSERT INTO VESKA_VEN.TEMP_CERTIFICADO_AVULSA (SEQUENCIAL_ITEM, SEQUENCIAL_PRODUTO, PESO, VOLUME, "
        "NATUREZA) VALUES (:i, :i, :w, :v, 'CAIXAS')",
        {{"i", i}, {"w", 100.25 * i}, {"v", 2 + i}});
  }
  {
    auto janela = std::make_unique<TF_CertificadoInspecaoAvulsa>();
    janela->SetDatabaseName("Data_Base");
    std::vector<std::string> textos;
    for (int i = 1; i <= 15; ++i) textos.push_back("TEXTO " + std::to_string(i));
    certtest::DigitaAvulsa(*janela, textos);
    janela->RDprint1.OnError = [&](mp::TRDprint&, const std::string& m) {
      resultado += "error: " + m + "\n";
    };
    certtest::PreparaAvulsa(*janela);
    TF_CertificadoInspecaoAvulsa* variavel = janela.get();
    try {
      chama(&variavel);
    } catch (const std::exception& e) {
      resultado += std::string("raised: ") + e.what() + "\n";
    }
    resultado = janela->RDprint1.DumpItems() + resultado;
  }
  if (!vincula) kb::LibraryExit();
  forms::SetClock(nullptr);
  return resultado;
}

std::string Cenario(const kb::PrintingEntryPoint& e, const std::function<void(db::Session*)>& vincula,
                    const std::function<void(void*)>& chama) {
  if (std::string(e.windowClass) == "TF_CertificadoInspecao") return Certificado(vincula, chama);
  if (std::string(e.windowClass) == "TF_CertificadoInspecaoAvulsa") return Avulso(vincula, chama);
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
  // Routines whose forms are the same for this shipment: Kelvora's guide is printed on its
  // certificate's form, and Marquelo's certificate differs from Kelvora's in one footer field only,
  // which this scenario leaves equal. Telling these apart is left to their own page tests.
  const std::set<std::set<std::string>> mesmasPaginas = {
      {"ex_ImpressaoGuiaTransitoMarqueloKelvora", "ex_ImpressaoCertificadoSanitarioMarqueloKelvora"},
      {"ex_impressao_certificado_sanitario_marquelo", "ex_ImpressaoCertificadoSanitarioMarqueloKelvora"},
      {"ex_impressao_certificado_sanitario_marquelo", "ex_ImpressaoGuiaTransitoMarqueloKelvora"},
  };
  std::map<std::string, std::string> porPaginas;
  for (const auto& [nome, paginas] : esperado) {
    auto [it, novo] = porPaginas.emplace(paginas, nome);
    EXPECT_TRUE(novo || mesmasPaginas.count({nome, it->second}))
        << nome << " and " << it->second << " print the same pages: the test cannot tell them apart";
  }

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
