// On the demo database: the open transfer by shipping list 7001 is closed from the list window
// after its differences are justified, the endpoint records the notification, and it is reopened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "base/U_Datamodule_Library.h"
#include "base/U_Preview.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "host/Library.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Encerrar.h"
#include "reception/U_Recepcao_Produto_Inconsistencias.h"
#include "webhook-endpoint/WebhookEndpoint.h"

namespace {

TEST(EncerramentoDemo, CloseWithJustifiedDifferencesAndReopen) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("demo.db").toStdString();
  const std::string roleFile = dir.filePath("role-password").toStdString();
  std::ofstream(roleFile) << "papel-demo\n";
  chmod(roleFile.c_str(), 0600);
  setenv("KOLBRITE_ROLE_PASSWORD_FILE", roleFile.c_str(), 1);
  erp::DemoDatabase::Create(path, {"papel-demo", "usuario-demo"});
  erp::InstallSessionFactory();
  auto s = erp::Logon(path, "OPERADOR", "usuario-demo");
  int n = 0;
  for (auto [name, value] : {std::pair<std::string, std::string>{"SERVER NAME", path},
                             {"USER NAME", "OPERADOR"},
                             {"PASSWORD", "usuario-demo"},
                             {"DEFAULT COMPANY", "1"}})
    s->Execute("insert into veska.veska_session (name, c_value, n_value) values (:n, :c, :v)",
               {{"n", "*BDE*" + name}, {"c", value}, {"v", ++n}});
  s->Execute("BEGIN VESKA.PKG_VESKA.SET_EMPRESA(1); END;");
  sim::WebhookEndpoint endpoint;
  endpoint.Start();
  s->Execute("UPDATE VESKA_MAT.INTEGRACAO_API SET URL = :u WHERE UPPER(NOME) = 'KOLBRITEWEBHOOKS'",
             {{"u", endpoint.BaseUrl() + "/"}});
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
  forms::ModalHooks::SetUnhooked(
      [](forms::TForm& f) { ADD_FAILURE() << "unhooked modal window " << f.Name(); });
  kb::LibraryLoad(dir.path().toStdString());
  kb::DBSync(s.get());
  {
    auto w = std::make_unique<TF_Recepcao_Produto>();
    w->FormShow();
    auto st = s->Prepare(
        "SELECT ID_RECEPCAO_PRODUTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE TIPO_RECEPCAO = 'E' AND "
        "NUMERO_ROMANEIO = 7001 "
        "AND DATA_ENCERRAMENTO IS NULL");
    ASSERT_TRUE(st->Step());
    const db::Variant id = st->Column(0);
    st.reset();
    w->cbPeriodo->setChecked(false);
    w->cbEncerrados->setChecked(true);
    w->AtualizaGrid();
    ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", id));
    w->MainTableAfterScroll();
    int revisoes = 0;
    forms::ScopedModalHook<TF_Recepcao_Produto_Inconsistencias> revisao(
        [&](TF_Recepcao_Produto_Inconsistencias& r) {
          ++revisoes;
          EXPECT_EQ(r.Q_HistoricoRecepcaoProduto.RecordCount(), 3);  // one missing, two extra
          r.b_SelecionarTodosClick();
          forms::ScopedModalHook<TF_Recepcao_Produto_Justificar> texto([](TF_Recepcao_Produto_Justificar& j) {
            j.Memo1->setPlainText("Caixas trocadas na expedição da filial");
            j.SetModalResult(forms::mrOk);
          });
          dialogs.Expect(forms::mtInformation, "Processamento concluído !", forms::mrOk);
          r.SpeedButton4->click();
          r.SetModalResult(forms::mrCancel);
        });
    dialogs.Expect(forms::mtConfirmation, "Confirma encerramento da recepção " + id.AsString() + " ?",
                   forms::mrYes);
    w->B_Encerra->click();
    EXPECT_EQ(revisoes, 1);
    EXPECT_EQ(w->B_Encerra->text().toStdString(), "Desfaz En&cerrar");
    ASSERT_EQ(endpoint.Requests().size(), 1u);
    EXPECT_NE(endpoint.Requests()[0].body.find("\"operacao\":\"insert\""), std::string::npos);
    // The closed reception's invoice diverges: the report lists both products.
    std::vector<std::string> divergencias;
    {
      forms::ScopedModalHook<TF_Preview> previa([&](TF_Preview& p) {
        for (const report::PreparedPage& page : p.ppViewer1->GetReport()->Pages())
          for (const std::string& t : page.Texts()) divergencias.push_back(t);
        p.SetModalResult(forms::mrCancel);
      });
      w->B_RelDivergenciasClick();
      EXPECT_EQ(previa.Count(), 1);
    }
    for (const char* t : {"88125", "101", "102", "-24,800", "2,000", "Total Geral"})
      EXPECT_NE(std::find(divergencias.begin(), divergencias.end(), t), divergencias.end()) << t;

    dialogs.Expect(forms::mtConfirmation,
                   "Confirma desfazer encerramento da recepção " + id.AsString() + " ?", forms::mrYes);
    w->B_Encerra->click();
    EXPECT_EQ(w->B_Encerra->text().toStdString(), "En&cerrar");
    ASSERT_EQ(endpoint.Requests().size(), 2u);
    EXPECT_NE(endpoint.Requests()[1].body.find("\"operacao\":\"delete\""), std::string::npos);
    EXPECT_TRUE(dialogs.VerifyAllShown());
  }
  kb::LibraryExit();
  db::TDatabase::SetSessionFactory(nullptr);
  forms::ModalHooks::SetUnhooked(nullptr);
  endpoint.Stop();
  unsetenv("KOLBRITE_ROLE_PASSWORD_FILE");
}

}  // namespace
