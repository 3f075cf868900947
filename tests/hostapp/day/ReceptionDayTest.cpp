// A reception day at station RECEPCAO02 of the demo plant, as its operator works it: the
// stand-in host's own main window and menu, the library's windows in their real modal loops,
// keys and clicks sent to the widgets (no modal hook, no call into a window's methods), and the
// network scale, the label printer and the webhook endpoint played by the simulators as programs
// of their own. Every window the road opens closes by its own button or key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>

#include "Host.h"
#include "HostWindow.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Form.h"
#include "support/RealModal.h"

namespace {

// A simulator run as a program; its first line of output names its port.
class Simulador {
 public:
  Simulador(const QString& programa, const QStringList& argumentos) {
    processo_.setProgram(QString(KB_BINARY_DIR) + "/bin/" + programa);
    processo_.setArguments(argumentos);
    processo_.setProcessChannelMode(QProcess::SeparateChannels);
    processo_.start();
    if (!processo_.waitForStarted(kbtest::kBoundMs)) {
      ADD_FAILURE() << programa.toStdString() << " did not start";
      return;
    }
    if (!kbtest::WaitUntil([&] { return processo_.canReadLine() || processo_.state() != QProcess::Running; }))
      ADD_FAILURE() << programa.toStdString() << " printed no port";
    const QString linha = QString::fromLocal8Bit(processo_.readLine()).trimmed();
    // "tcp 127.0.0.1:PORT" or "PORT".
    porta_ = linha.section(':', -1).section(' ', -1).toInt();
    if (porta_ <= 0) ADD_FAILURE() << programa.toStdString() << " said \"" << linha.toStdString() << "\"";
  }
  ~Simulador() {
    processo_.terminate();
    if (!processo_.waitForFinished(kbtest::kBoundMs)) processo_.kill();
    processo_.waitForFinished();
  }
  int Porta() const { return porta_; }
  void Escreve(const char* linha) {
    processo_.write(linha);
    processo_.waitForBytesWritten();
  }

 private:
  QProcess processo_;
  int porta_ = 0;
};

class DiaDeRecepcao : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::ModalHooks::SetUnhooked(nullptr);
    pasta = dir.path();
    QDir().mkpath(pasta + "/etiquetas");
    QDir::setCurrent(pasta);
    setenv("HOME", pasta.toUtf8().constData(), 1);
    setenv("ClientName", "RECEPCAO02", 1);
    // The station's devices: one box at a time on the scale, held until it is taken off.
    balanca = std::make_unique<Simulador>(
        "kb-sim-scale", QStringList{"--tcp", "0", "--interval", "40", "--weights", "0,0,8.8u,8.8h,0,0"});
    impressora = std::make_unique<Simulador>("kb-sim-label-printer",
                                             QStringList{"--port", "0", "--record", pasta + "/etiquetas"});
    webhook = std::make_unique<Simulador>("webhook-endpoint",
                                          QStringList{"--port", "0", "--record", pasta + "/webhook.jsonl"});
    // The plant: the demo database, the station's scale and label printer and the endpoint where
    // the simulators listen.
    banco = (pasta + "/demo.db").toStdString();
    erp::DemoOptions opcoes;
    opcoes.rolePassword = "demo-role";
    erp::DemoDatabase::Create(banco, opcoes);
    {
      auto s = erp::OpenSession(banco, "OPERADOR");
      s->StartTransaction();
      s->Execute(
          "UPDATE VESKA_PCP.PARAMETRO_BALANCA_ITEM SET IP_PORTA = :porta WHERE ID_PARAMETRO_BALANCA = "
          "(SELECT ID_PARAMETRO_BALANCA FROM VESKA_PCP.PARAMETRO_BALANCA WHERE ESTACAO = 'RECEPCAO02')",
          {{"porta", balanca->Porta()}});
      s->Execute("UPDATE VESKA_MAT.INTEGRACAO_API SET URL = :url WHERE NOME = 'KOLBRITEWEBHOOKS'",
                 {{"url", "http://127.0.0.1:" + std::to_string(webhook->Porta()) + "/"}});
      s->Commit();
    }
    QFile ini(pasta + "/printers.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QString("[Ports]\nCOM1=tcp:127.0.0.1:%1\n").arg(impressora->Porta()).toUtf8());
    ini.close();
    setenv("KB_PRINTERS_INI", (pasta + "/printers.ini").toUtf8().constData(), 1);
  }
  void TearDown() override {
    unsetenv("ClientName");
    unsetenv("KB_PRINTERS_INI");
  }

  // Opens the host's menu by its Alt letter and chooses the entry at `indice` with the keys.
  static void Menu(QMainWindow& janela, Qt::Key letra, int indice) {
    ASSERT_TRUE(kbtest::Activate(janela));
    QTest::keyClick(&janela, letra, Qt::AltModifier);
    QMenu* menu = nullptr;
    ASSERT_TRUE(kbtest::WaitUntil([&] {
      return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    })) << "the menu did not open";
    for (int i = 0; i < indice; ++i) QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
  }

  QTemporaryDir dir;
  QString pasta;
  std::string banco;
  std::unique_ptr<Simulador> balanca, impressora, webhook;
  kbtest::ModalWatch watch;
};

TEST_F(DiaDeRecepcao, AStationWorksItsReceptionsThroughTheHostsWindows) {
  host::Options o;
  o.database = banco;
  o.plugin = std::string(KB_BINARY_DIR) + "/bin/libkolbrite_plugin.so";
  host::Host h(o);
  h.OpenDatabase();
  h.LoadAndBind();
  host::HostWindow janela(h);
  janela.show();

  bool listaAberta = false;
  kbtest::NextModal<forms::TForm> lista("F_Recepcao_Produto", [&](forms::TForm& l) {
    listaAberta = true;
    EXPECT_EQ(l.Caption(), "Recepção de Produto");
    // The demo's open transfer, opened for a change by its Altera button: its detail window
    // names it and closes by Escape and by its Sair button.
    for (bool porTecla : {true, false}) {
      SCOPED_TRACE(porTecla ? "Escape" : "Sair");
      kbtest::NextModal<forms::TForm> detalhe("F_Recepcao_Produto_Detalhe", [&](forms::TForm& d) {
        EXPECT_EQ(d.Caption().rfind("Detalhe Recepção Produto - ", 0), 0u) << d.Caption();
        if (porTecla) {
          // The supplier's lookup (F3 in its field) closes by Escape and changes nothing.
          auto* entidade = d.findChild<QLineEdit*>("DBEdit1");
          ASSERT_NE(entidade, nullptr);
          const QString antes = entidade->text();
          QTest::mouseClick(entidade, Qt::LeftButton);
          kbtest::NextModal<forms::TForm> consulta("F_PesquisaGlobal5",
                                                   [](forms::TForm& p) { kbtest::Key(p, Qt::Key_Escape); });
          QTest::keyClick(entidade, Qt::Key_F3);
          EXPECT_TRUE(consulta.Acted());
          EXPECT_EQ(entidade->text(), antes);
        }
        // Nothing was changed; should the editor still ask, it is answered by its No button.
        kbtest::NextModal<QMessageBox> pergunta(
            [](QMessageBox& m) { kbtest::Click(kbtest::ButtonWithText(m, "Não")); });
        if (porTecla)
          kbtest::Key(d, Qt::Key_Escape);
        else
          kbtest::Click(d, "B_Sair");
        if (!pergunta.Acted()) pergunta.Cancel();
      });
      ASSERT_TRUE(kbtest::Activate(l));
      kbtest::Click(l, "B_Altera");
      EXPECT_TRUE(detalhe.Acted());
      EXPECT_TRUE(l.isVisible());
    }
    // A refusal closes by its button and by Escape; then a change of the header is saved by
    // Grava, which closes the window.
    kbtest::NextModal<forms::TForm> detalhe("F_Recepcao_Produto_Detalhe", [&](forms::TForm& d) {
      auto* pesagem = d.findChild<QWidget*>("GroupBoxPesagem");
      ASSERT_NE(pesagem, nullptr);
      if (!pesagem->isVisible())
        for (auto* r : d.findChildren<QRadioButton*>())
          if (r->text() == "Balança") kbtest::Click(r);
      ASSERT_TRUE(pesagem->isVisible());
      auto* produto = d.findChild<QLineEdit*>("edProduto");
      ASSERT_NE(produto, nullptr);
      for (bool porTecla : {false, true}) {
        SCOPED_TRACE(porTecla ? "refusal closed by Escape" : "refusal closed by OK");
        QTest::mouseClick(produto, Qt::LeftButton);
        produto->selectAll();
        QTest::keyClicks(produto, "999999");
        kbtest::NextModal<forms::TForm> recusa("F_MensagemPadrao", [&](forms::TForm& m) {
          auto* texto = m.findChild<QLabel*>("lblMsg");
          ASSERT_NE(texto, nullptr);
          EXPECT_EQ(texto->text(), "Produto não encontrado!");
          if (porTecla)
            kbtest::Key(m, Qt::Key_Escape);
          else
            kbtest::Click(m, "btnOk");
        });
        QTest::keyClick(produto, Qt::Key_Tab);
        EXPECT_TRUE(recusa.Acted());
        ASSERT_TRUE(kbtest::Activate(d));
      }
      auto* placa = d.findChild<QLineEdit*>("DBEdit10");
      ASSERT_NE(placa, nullptr);
      QTest::mouseClick(placa, Qt::LeftButton);
      placa->selectAll();
      QTest::keyClicks(placa, "RDA-7E42");
      kbtest::Click(d, "B_Grava");
    });
    ASSERT_TRUE(kbtest::Activate(l));
    kbtest::Click(l, "B_Altera");
    EXPECT_TRUE(detalhe.Acted());
    {
      auto s = erp::OpenSession(banco, "OPERADOR");
      auto q =
          s->Prepare("SELECT PLACA_VEICULO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 1");
      ASSERT_TRUE(q->Step());
      EXPECT_EQ(q->Column(0).AsString(), "RDA-7E42") << "the header's save";
    }
    kbtest::Click(l, "B_Sair");
  });
  Menu(janela, Qt::Key_R, 0);  // "Recepção de produtos (modal)"
  EXPECT_TRUE(listaAberta);

  // The host ends normally: its Sair menu closes the window and unloads the library.
  Menu(janela, Qt::Key_S, 0);
  EXPECT_TRUE(kbtest::WaitUntil([&] { return !janela.isVisible(); }));
  EXPECT_FALSE(h.Loaded());
}

}  // namespace
