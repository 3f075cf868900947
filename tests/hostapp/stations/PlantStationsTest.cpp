// Stations of a plant on one database file: each a process of the stand-in host with the plug-in
// loaded, its reception list open in its real modal loop and driven by keys and clicks, told what
// to do by lines on its standard input. Stations start, end normally and are killed while the
// others work; the close and the undo reach the webhook endpoint simulator, a program of its own;
// the weighing goes through the supervisor's login and its trial connection. At the end every
// station reads the same receptions, boxes and call log, and the file is whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "Host.h"
#include "HostWindow.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Form.h"
#include "hostapp/HostOnScreen.h"
#include "hostapp/StationProcess.h"
#include "support/RealModal.h"
#include "support/TestPaths.h"

namespace {

const char* const kSenha = "senha-da-planta";
const char* const kOcupado =
    "O banco de dados está ocupado por outra estação. Aguarde alguns instantes e tente novamente.";

// -- The station ---------------------------------------------------------------------------------

using kbhost::Digita;
using kbhost::JanelaDeErro;
using kbhost::Responde;
using kbhost::Seleciona;

// The close or the undo of the selected reception from the list's button, confirmed by Sim; the
// sign of the wait for the outside ERP closes by itself.
std::string EncerraOuDesfaz(forms::TForm& l, const std::string& tipo, const std::string& id) {
  Seleciona(l, tipo, id);
  std::vector<std::string> textos;
  kbtest::NextModal<QMessageBox> confirma([&](QMessageBox& m) {
    textos.push_back(m.text().toStdString());
    kbtest::Click(kbtest::ButtonWithText(m, "Sim"));
  });
  kbtest::SelfClosingModal espera("F_AguardaIntegracao");
  JanelaDeErro erro;
  kbtest::Click(l, "B_Encerra");
  if (erro.Mostrou()) return erro.Texto();
  return textos.empty() ? "nada" : textos[0];
}

// A box of product 101 weighed by hand into reception `id`: the supervisor releases the change
// in the login dialog (its trial connection), the weight is typed and F5 confirms it. "GRAVADA"
// or the message that refused it.
std::string Pesa(forms::TForm& l, db::Session& sessao, const std::string& tipo, const std::string& id,
                 const std::string& peso) {
  Seleciona(l, tipo, id);
  const auto caixas = [&] {
    auto q = sessao.Prepare(
        "SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " + id);
    return q->Step() ? q->Column(0).AsInteger() : -1;
  };
  const int64_t antes = caixas();
  std::string resultado = "sem resposta";
  kbtest::NextModal<forms::TForm> login("F_Login", [](forms::TForm& f) {
    Digita(f, "Edit1", "SUPERVISOR");
    auto* senha = f.findChild<QLineEdit*>("Edit2");
    ASSERT_NE(senha, nullptr);
    QTest::mouseClick(senha, Qt::LeftButton);
    QTest::keyClicks(senha, kSenha);
    kbtest::Key(f, Qt::Key_Return);
  });
  kbtest::NextModal<forms::TForm> detalhe("F_Recepcao_Produto_Detalhe", [&](forms::TForm& d) {
    Digita(d, "edProduto", "101");
    Digita(d, "edPecas", "1");
    kbtest::Key(d, Qt::Key_F6);
    auto* campo = d.findChild<QLineEdit*>("edPeso");
    ASSERT_NE(campo, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), campo);
    QTest::keyClicks(campo, QString::fromStdString(peso));
    // A refusal comes as a message box or as the plant's message window.
    std::string recusa;
    kbtest::NextModal<QMessageBox> erro([&](QMessageBox& m) {
      recusa = m.text().toStdString();
      kbtest::Click(kbtest::ButtonWithText(m, "OK"));
    });
    kbtest::NextModal<forms::TForm> aviso("F_MensagemPadrao", [&](forms::TForm& m) {
      auto* texto = m.findChild<QLabel*>("lblMsg");
      recusa = texto ? texto->text().toStdString() : "?";
      kbtest::Click(m, "btnOk");
    });
    JanelaDeErro falha;
    kbtest::Key(d, Qt::Key_F5);
    if (kbtest::WaitUntil(
            [&] { return erro.Acted() || aviso.Acted() || falha.Mostrou() || caixas() == antes + 1; }))
      resultado = falha.Mostrou() ? falha.Texto() : erro.Acted() || aviso.Acted() ? recusa : "GRAVADA";
    if (!erro.Acted()) erro.Cancel();
    if (!aviso.Acted()) aviso.Cancel();
    // Nothing else changed; should the editor still ask, its No button answers.
    kbtest::NextModal<QMessageBox> pergunta(
        [](QMessageBox& m) { kbtest::Click(kbtest::ButtonWithText(m, "Não")); });
    kbtest::Click(d, "B_Sair");
    if (!pergunta.Acted()) pergunta.Cancel();
  });
  kbtest::Click(l, "B_Altera");
  EXPECT_TRUE(login.Acted());
  EXPECT_TRUE(detalhe.Acted());
  return resultado;
}

// What the station reads through its own session: the receptions' close state, the boxes and the
// call log, one text.
std::string Le(db::Session& sessao) {
  return kbhost::LeConsultas(
      sessao,
      {"SELECT ID_RECEPCAO_PRODUTO, NVL(TO_CHAR(DATA_ENCERRAMENTO, 'DD/MM/YYYY HH24:MI:SS'), '-'), "
       "NVL(USUARIO_ENCERRAMENTO, '-') FROM VESKA_VEN.RECEPCAO_PRODUTO ORDER BY 1",
       "SELECT ID_RECEPCAO_PRODUTO, NUMERO_CAIXA, PESO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO ORDER BY 1, 2",
       "SELECT ID_INTEGRACAO_LOG, CHAVE, SITUACAO FROM VESKA_MAT.INTEGRACAO_LOG ORDER BY 1"});
}

// A station of the plant: started by the parent test below with the database in
// KB_ESTACAO_BANCO; it answers each command line once done.
TEST(Estacao, DISABLED_DaPlanta) {
  kbhost::EstacaoDaLista([](forms::TForm& l, host::Host& h, const QStringList& c) {
    const std::string comando = c.value(0).toStdString();
    // The type's caption comes last: it holds blanks.
    const auto tipo = [&](int de) { return c.mid(de).join(' ').toStdString(); };
    if (comando == "ENCERRA" || comando == "DESFAZ") {
      Responde(EncerraOuDesfaz(l, tipo(2), c.value(1).toStdString()));
    } else if (comando == "PESA") {
      Responde(Pesa(l, h.Session(), tipo(3), c.value(1).toStdString(), c.value(2).toStdString()));
    } else if (comando == "LE") {
      Responde(Le(h.Session()));
    }
  });
}

// -- The plant --------------------------------------------------------------------------------------

// A station process, its commands and its answers.
class Estacao : public kbhost::Estacao {
 public:
  Estacao(const QString& banco, const QString& nome, const QStringList& ambiente = {})
      : kbhost::Estacao(banco, nome, "Estacao.DISABLED_DaPlanta", ambiente) {}
};

class Planta : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta = dir.path();
    banco = kbhost::PlantaDeDemonstracao(pasta, kSenha);
    endpoint.setProgram(QString(KB_BINARY_DIR) + "/bin/webhook-endpoint");
    endpoint.setArguments({"--port", "0", "--record", pasta + "/webhook.jsonl"});
    endpoint.start();
    ASSERT_TRUE(endpoint.waitForStarted(kbtest::kBoundMs));
    ASSERT_TRUE(kbtest::WaitUntil([&] { return endpoint.canReadLine(); }));
    const int porta =
        QString::fromLocal8Bit(endpoint.readLine()).trimmed().section(':', -1).section(' ', -1).toInt();
    ASSERT_GT(porta, 0);
    auto s = erp::OpenSession(banco.toStdString(), "SYSTEM");
    s->Execute("UPDATE VESKA_MAT.INTEGRACAO_API SET URL = :u WHERE UPPER(NOME) = 'KOLBRITEWEBHOOKS'",
               {{"u", "http://127.0.0.1:" + std::to_string(porta) + "/"}});
    // The open transfer, its differences already justified so that its close goes straight on;
    // the open purchase, weighed by hand.
    transferencia =
        Valor(*s,
              "SELECT ID_RECEPCAO_PRODUTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE TIPO_RECEPCAO = 'E' "
              "AND DATA_ENCERRAMENTO IS NULL AND CODIGO_EMPRESA = 1");
    compra = Valor(*s,
                   "SELECT ID_RECEPCAO_PRODUTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE TIPO_RECEPCAO = 'C' "
                   "AND DATA_ENCERRAMENTO IS NULL AND CODIGO_EMPRESA = 1");
    ASSERT_FALSE(transferencia.empty());
    ASSERT_FALSE(compra.empty());
    s->Execute("BEGIN VESKA_VEN.PKG_HISTORICO_RECEPCAO_PRODUTO.GERA_HISTORICO_RECEPCAO(:id); END;",
               {{"id", std::stoi(transferencia)}});
    s->Execute(
        "UPDATE VESKA_VEN.HISTORICO_RECEPCAO_PRODUTO SET JUSTIFICADO = 1, JUSTIFICATIVA = 'Conferido'");
    s->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET FORMA_ENTRADA = 'M', ID_DESTINO_RECEPCAO_PRODUTO = 1 WHERE "
        "ID_RECEPCAO_PRODUTO = " +
        compra);
  }
  void TearDown() override {
    endpoint.terminate();
    if (!endpoint.waitForFinished(kbtest::kBoundMs)) endpoint.kill();
    unsetenv("KOLBRITE_ROLE_PASSWORD_FILE");
    unsetenv("KOLBRITE_DEMO_PASSWORD");
  }
  static std::string Valor(db::Session& s, const std::string& sql) {
    auto q = s.Prepare(sql);
    return q->Step() ? q->Column(0).AsString() : std::string();
  }
  std::string Valor(const std::string& sql) {
    auto s = erp::OpenSession(banco.toStdString(), "OPERADOR");
    return Valor(*s, sql);
  }
  int Notificacoes() {
    QFile registro(pasta + "/webhook.jsonl");
    if (!registro.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(registro.readAll().count('\n'));
  }
  int Caixas() {
    return std::stoi(
        Valor("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " + compra));
  }

  QTemporaryDir dir;
  QString pasta, banco;
  QProcess endpoint;
  std::string transferencia, compra;
};

const char* const kTransferencia = "Transferência Produto";
const char* const kCompra = "Compra de Produtos";

// Three stations: the third weighs, the first closes the transfer (notified), the second ends
// normally meanwhile, the first undoes the close (notified), the third weighs again and is then
// killed; the first and a new station read what a session of the test reads, and the file is whole.
TEST_F(Planta, StationsComeAndGoWhileOthersCloseUndoAndWeigh) {
  Estacao e1(banco, "ESTACAO01"), e2(banco, "ESTACAO02"), e3(banco, "ESTACAO03");
  for (Estacao* e : {&e1, &e2, &e3}) ASSERT_EQ(e->Resposta(), "PRONTA") << e->Saida();
  EXPECT_EQ(e3.Comando("PESA " + compra + " 10,5 " + kCompra), "GRAVADA") << e3.Saida();
  EXPECT_EQ(e1.Comando("ENCERRA " + transferencia + " " + kTransferencia),
            "Confirma encerramento da recepção " + transferencia + " ?")
      << e1.Saida();
  EXPECT_NE(Valor("SELECT DATA_ENCERRAMENTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " +
                  transferencia),
            "");
  EXPECT_TRUE(kbtest::WaitUntil([&] { return Notificacoes() == 1; }));
  EXPECT_TRUE(e2.Sai()) << e2.Saida();
  // The station that ended left the others' files in place.
  EXPECT_TRUE(QFile::exists(banco + "-wal"));
  EXPECT_EQ(e1.Comando("DESFAZ " + transferencia + " " + kTransferencia),
            "Confirma desfazer encerramento da recepção " + transferencia + " ?")
      << e1.Saida();
  EXPECT_EQ(Valor("SELECT NVL(TO_CHAR(DATA_ENCERRAMENTO), '-') FROM VESKA_VEN.RECEPCAO_PRODUTO "
                  "WHERE ID_RECEPCAO_PRODUTO = " +
                  transferencia),
            "-");
  EXPECT_TRUE(kbtest::WaitUntil([&] { return Notificacoes() == 2; }));
  EXPECT_EQ(e3.Comando("PESA " + compra + " 11,25 " + kCompra), "GRAVADA") << e3.Saida();
  e3.Mata();
  Estacao e4(banco, "ESTACAO04");
  ASSERT_EQ(e4.Resposta(), "PRONTA") << e4.Saida();
  std::string esperado;
  {
    auto s = erp::OpenSession(banco.toStdString(), "OPERADOR");
    esperado = Le(*s);
  }
  EXPECT_EQ(e1.Comando("LE"), esperado);
  EXPECT_EQ(e4.Comando("LE"), esperado);
  EXPECT_EQ(Caixas(), 2);
  EXPECT_EQ(std::stoi(Valor(
                "SELECT COUNT(*) FROM VESKA_MAT.INTEGRACAO_LOG WHERE SITUACAO = 'Integração Concluida'")),
            2);
  EXPECT_TRUE(e1.Sai()) << e1.Saida();
  EXPECT_TRUE(e4.Sai()) << e4.Saida();
  EXPECT_EQ(Valor("PRAGMA integrity_check"), "ok");
}

// Another program holds the database's write lock past the stations' busy time-out: a station
// starts all the same; a box it weighs is refused in the plant's words and not recorded; once the
// lock is free the same box is recorded.
TEST_F(Planta, AStationStartsAndRefusesABoxWhileTheDatabaseIsBusy) {
  auto outra = erp::OpenSession(banco.toStdString(), "SUPERVISOR");
  outra->StartTransaction();
  Estacao e(banco, "ESTACAO01", {"KOLBRITE_BUSY_TIMEOUT_MS=300"});
  ASSERT_EQ(e.Resposta(), "PRONTA") << e.Saida();
  EXPECT_EQ(e.Comando("PESA " + compra + " 10,5 " + kCompra), std::string("ERRO ") + kOcupado) << e.Saida();
  EXPECT_EQ(Caixas(), 0);
  outra->Rollback();
  EXPECT_EQ(e.Comando("PESA " + compra + " 10,5 " + kCompra), "GRAVADA") << e.Saida();
  EXPECT_EQ(Caixas(), 1);
  EXPECT_TRUE(e.Sai()) << e.Saida();
}

}  // namespace
