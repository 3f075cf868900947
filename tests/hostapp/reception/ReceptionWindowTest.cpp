// The host's reception entry: the plug-in's Ex_F_Recepcao_Produto opens the reception list on
// the demo database, modal and modeless, with the demo receptions of the host's company.
#include <gtest/gtest.h>
#include <QApplication>
#include <QProcess>
#include <QTableView>
#include <QToolButton>
#include <cstdlib>

#include "hostapp/DemoHost.h"

#include "Host.h"
#include "db/Session.h"
#include "erp/Users.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "support/TestPaths.h"
#include "webhook-endpoint/WebhookEndpoint.h"

namespace {

QWidget* ListaAberta() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "F_Recepcao_Produto" && w->isVisible()) return w;
  return nullptr;
}

TEST(ReceptionWindow, HostOpensTheReceptionListModalAndModeless) {
  DemoHost demo;
  host::Host& h = *demo.host;
  auto recepcao = reinterpret_cast<void (*)(void*, bool)>(h.Resolve("Ex_F_Recepcao_Produto"));
  ASSERT_NE(recepcao, nullptr);

  int modais = 0;
  const int gancho = forms::ModalHooks::Add([&](forms::TForm& f) {
    if (f.Name() != "F_Recepcao_Produto") return false;
    ++modais;
    EXPECT_EQ(f.Caption(), "Recepção de Produto");
    f.Close();
    return true;
  });
  recepcao(nullptr, true);
  forms::ModalHooks::Remove(gancho);
  EXPECT_EQ(modais, 1);
  EXPECT_EQ(ListaAberta(), nullptr);

  recepcao(nullptr, false);
  QApplication::processEvents();
  QWidget* lista = ListaAberta();
  ASSERT_NE(lista, nullptr);
  // The open transfers of company 1 (the demo has one).
  auto* grade = lista->findChild<QTableView*>("DBGrid1");
  ASSERT_NE(grade, nullptr);
  EXPECT_EQ(grade->model()->rowCount(), 1);
  lista->resize(1200, 480);
  QApplication::processEvents();
  EXPECT_TRUE(lista->grab().save(QString(KB_BINARY_DIR) + "/host_recepcao_produto.png"));
  lista->close();
  EXPECT_EQ(ListaAberta(), nullptr);
  h.Unload();
}

// An environment variable set for one test, and put back.
class Ambiente {
 public:
  Ambiente(const char* nome, const std::string& valor) : nome_(nome) {
    if (const char* v = std::getenv(nome)) antes_ = v, tinha_ = true;
    setenv(nome, valor.c_str(), 1);
  }
  ~Ambiente() {
    if (tinha_)
      setenv(nome_, antes_.c_str(), 1);
    else
      unsetenv(nome_);
  }
  Ambiente(const Ambiente&) = delete;
  Ambiente& operator=(const Ambiente&) = delete;

 private:
  const char* nome_;
  std::string antes_;
  bool tinha_ = false;
};

// The demo as scripts/demo makes it: kolbrite-sql makes the database with the machine's role
// password file and the demo users' password of KOLBRITE_DEMO_PASSWORD (a role password in the
// environment is read by no program), and the host logs the demo operator on with that password
// and hands it on. A reception closed from the list then reaches the outside ERP's session and
// the webhook endpoint.
TEST(ReceptionWindow, TheDemoClosesAReceptionAndNotifiesIt) {
  QTemporaryDir pasta;
  Ambiente configuracao("XDG_CONFIG_HOME", (pasta.path() + "/config").toStdString());
  Ambiente papel("KOLBRITE_ROLE_PASSWORD", "senha-do-papel-na-variavel");
  Ambiente usuarios("KOLBRITE_DEMO_PASSWORD", "senha-da-planta");
  unsetenv("KOLBRITE_ROLE_PASSWORD_FILE");
  const std::string banco = (pasta.path() + "/demo.db").toStdString();
  QProcess sql;
  sql.start(QString(KB_BINARY_DIR) + "/bin/kolbrite-sql", {"--demo", QString::fromStdString(banco)});
  ASSERT_TRUE(sql.waitForFinished(120000));
  ASSERT_EQ(sql.exitCode(), 0) << sql.readAllStandardError().toStdString();

  sim::WebhookEndpoint endpoint;
  endpoint.Start();
  db::Variant recepcao;
  {
    // The endpoint of this test; the transfer's differences already justified, so that the close
    // goes straight on.
    auto s = erp::OpenSession(banco, "SYSTEM");
    s->Execute("UPDATE VESKA_MAT.INTEGRACAO_API SET URL = :u WHERE UPPER(NOME) = 'KOLBRITEWEBHOOKS'",
               {{"u", endpoint.BaseUrl() + "/"}});
    auto st = s->Prepare(
        "SELECT ID_RECEPCAO_PRODUTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE TIPO_RECEPCAO = 'E' AND "
        "DATA_ENCERRAMENTO IS NULL AND CODIGO_EMPRESA = 1");
    ASSERT_TRUE(st->Step());
    recepcao = st->Column(0);
    st.reset();
    s->Execute("BEGIN VESKA_VEN.PKG_HISTORICO_RECEPCAO_PRODUTO.GERA_HISTORICO_RECEPCAO(:id); END;",
               {{"id", recepcao}});
    s->Execute(
        "UPDATE VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO SET JUSTIFICADO = 1, JUSTIFICATIVA = 'Conferido'");
  }
  host::Options o;
  o.database = banco;
  o.plugin = std::string(KB_BINARY_DIR) + "/bin/libkolbrite_plugin.so";
  host::Host h(o);
  h.OpenDatabase();
  h.LoadAndBind();
  auto entrada = reinterpret_cast<void (*)(void*, bool)>(h.Resolve("Ex_F_Recepcao_Produto"));
  ASSERT_NE(entrada, nullptr);
  entrada(nullptr, false);
  QApplication::processEvents();
  QWidget* lista = ListaAberta();
  ASSERT_NE(lista, nullptr);
  auto* encerra = lista->findChild<QToolButton*>("B_Encerra");
  ASSERT_NE(encerra, nullptr);
  ASSERT_TRUE(encerra->isEnabled());
  {
    forms::ScriptedDialogPresenter dialogos{[](const std::string& m) { ADD_FAILURE() << m; }};
    dialogos.Expect(forms::mtConfirmation, "Confirma encerramento da recepção " + recepcao.AsString() + " ?",
                    forms::mrYes);
    encerra->click();
    EXPECT_TRUE(dialogos.VerifyAllShown());
  }
  ASSERT_EQ(endpoint.Requests().size(), 1u);
  EXPECT_NE(endpoint.Requests()[0].body.find("\"operacao\":\"insert\""), std::string::npos)
      << endpoint.Requests()[0].body;
  {
    auto st = h.Session().Prepare(
        "SELECT DATA_ENCERRAMENTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " +
        recepcao.AsString());
    ASSERT_TRUE(st->Step());
    EXPECT_FALSE(st->Column(0).IsNull()) << "closed";
  }
  lista->close();
  h.Unload();
  endpoint.Stop();
}

}  // namespace
