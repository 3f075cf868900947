// A reception day at station RECEPCAO02 of the demo plant, as its operator works it: the
// stand-in host's own main window and menu, the library's windows in their real modal loops,
// keys and clicks sent to the widgets (no modal hook, no call into a window's methods), and the
// network scale, the label printer and the webhook endpoint played by the simulators as programs
// of their own. Every window the road opens closes by its own button or key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
#include <QToolButton>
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
#include "support/TempPropria.h"
#include "support/TestPaths.h"

namespace {

using kbhost::Simulador;

class DiaDeRecepcao : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::ModalHooks::SetUnhooked(nullptr);
    pasta = dir.path();
    QDir().mkpath(pasta + "/etiquetas");
    QDir::setCurrent(pasta);
    setenv("HOME", pasta.toUtf8().constData(), 1);
    setenv("ClientName", "RECEPCAO02", 1);
    // The station's devices: one box at a time on the scale, each held until it is taken off.
    // Between two boxes the empty scale sends its zero for a while, as it does while the operator
    // takes one box off and puts the next on. The scale is empty until the first "take": the
    // operator puts the first box on once the window shows the empty scale.
    QStringList pesos{"0h"};
    for (const char* caixa : {"8.8", "12.4", "9.6"}) {
      for (int i = 0; i < 10; ++i) pesos << "0";
      pesos << QString("%1u").arg(caixa) << QString("%1h").arg(caixa);
    }
    pesos << "0";
    balanca = std::make_unique<Simulador>(
        "kb-sim-scale", QStringList{"--tcp", "0", "--interval", "40", "--weights", pesos.join(',')});
    impressora = std::make_unique<Simulador>("kb-sim-label-printer",
                                             QStringList{"--port", "0", "--record", pasta + "/etiquetas"});
    webhook = std::make_unique<Simulador>("webhook-endpoint",
                                          QStringList{"--port", "0", "--record", pasta + "/webhook.jsonl"});
    // The plant: the demo database, the station's scale and label printer and the endpoint where
    // the simulators listen.
    // The plant's passwords as scripts/demo gives them: the role's in an owner-only file, the
    // users' in the environment, where the host reads the operator's and hands it on.
    banco = (pasta + "/demo.db").toStdString();
    kbhost::SenhaDoPapel(pasta);
    setenv("KOLBRITE_DEMO_PASSWORD", "senha-da-planta", 1);
    erp::DemoOptions opcoes;
    opcoes.rolePassword = "demo-role";
    opcoes.userPassword = "senha-da-planta";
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
    unsetenv("KOLBRITE_ROLE_PASSWORD_FILE");
    unsetenv("KOLBRITE_DEMO_PASSWORD");
  }

  // The operator's keys: a text typed into a field (what it held selected first) and Tab out of
  // it.
  static void Digita(QWidget& janela, const char* campo, const char* texto) {
    auto* e = janela.findChild<QLineEdit*>(campo);
    ASSERT_NE(e, nullptr) << campo;
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, QString::fromUtf8(texto));
    QTest::keyClick(e, Qt::Key_Tab);
  }
  // A check box or radio button clicked on its mark, as the operator's mouse gives it.
  static void Marca(QAbstractButton* b, bool marcado) {
    ASSERT_NE(b, nullptr);
    if (b->isChecked() != marcado) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    ASSERT_EQ(b->isChecked(), marcado) << b->objectName().toStdString();
  }
  static QRadioButton* OpcaoComTexto(QWidget& janela, const QString& texto) {
    for (auto* r : janela.findChildren<QRadioButton*>())
      if (kbtest::WithoutMnemonic(r->text()) == texto && r->isVisible()) return r;
    return nullptr;
  }
  // Rows read by a session of its own, as another program of the plant reads them: each row's
  // columns joined by blanks.
  std::vector<std::string> Linhas(const std::string& sql) { return kbhost::Linhas(banco, sql); }
  std::string Le(const std::string& sql) {
    const auto linhas = Linhas(sql);
    return linhas.empty() ? std::string() : linhas[0];
  }
  int CaixasDaNova() {
    return std::stoi(
        Le("SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " + nova));
  }
  // Everything the label printer received so far.
  QByteArray Impresso() const {
    QByteArray tudo;
    for (const QFileInfo& f : QDir(pasta + "/etiquetas").entryInfoList({"*.prn"}, QDir::Files, QDir::Name)) {
      QFile arquivo(f.filePath());
      if (arquivo.open(QIODevice::ReadOnly)) tudo += arquivo.readAll();
    }
    return tudo;
  }

  void NovaRecepcao(forms::TForm& l);
  void EncerraRecepcao(forms::TForm& l);
  void ImprimeRecepcao(forms::TForm& l);

  QTemporaryDir dir;
  testsupport::TempPropria temporaria{dir.filePath("tmp").toStdString()};
  QString pasta;
  std::string nova;  // the id of the reception made in the window
  std::string banco;
  std::unique_ptr<Simulador> balanca, impressora, webhook;
  kbtest::ModalWatch watch;
};

// A new purchase reception: its header typed in, then three boxes of two products from the
// scale, the first confirmed by F5 and the others automatically, each labelled and palletized;
// the last product's pallet closed by its button. The window's save closes it.
void DiaDeRecepcao::NovaRecepcao(forms::TForm& l) {
  QRadioButton* compra = OpcaoComTexto(l, "Compra de Produtos");
  ASSERT_NE(compra, nullptr);
  Marca(compra, true);
  const std::string antes = Le("SELECT MAX(ID_RECEPCAO_PRODUTO) FROM VESKA_VEN.RECEPCAO_PRODUTO");
  kbtest::NextModal<forms::TForm> detalhe("F_Recepcao_Produto_Detalhe", [&](forms::TForm& d) {
    Digita(d, "DBEdit1", "2002");   // the supplier
    Digita(d, "DBEdit3", "31877");  // its invoice
    Digita(d, "DBEdit4", "1");
    Digita(d, "DBEdit5", "31");  // the carrier
    Digita(d, "dbDestino", "1");
    Marca(OpcaoComTexto(d, "Balança"), true);
    Marca(d.findChild<QCheckBox*>("cbImprimeEtq"), true);
    Digita(d, "edtIdioma", "1");  // the labels' language
    Marca(d.findChild<QCheckBox*>("cbPaletizar"), true);
    Marca(d.findChild<QCheckBox*>("cbPesoAutomatico"), false);
    auto* peso = d.findChild<QLineEdit*>("edPeso");
    auto* confirma = d.findChild<QAbstractButton*>("B_Pesagem");
    ASSERT_TRUE(peso && confirma);
    Digita(d, "edProduto", "101");
    Digita(d, "edPecas", "1");
    kbtest::Key(d, Qt::Key_F6);  // to the weight field
    ASSERT_TRUE(kbtest::WaitUntil([&] { return peso->text() == "0,000"; })) << peso->text().toStdString();
    balanca->Escreve("take\n");
    // The first box, confirmed by F5; a second F5 on the same box records nothing.
    ASSERT_TRUE(kbtest::WaitUntil([&] { return confirma->isEnabled() && peso->text() == "8,800"; }))
        << peso->text().toStdString();
    kbtest::Key(d, Qt::Key_F5);
    ASSERT_TRUE(kbtest::WaitUntil([&] {
      nova = Le("SELECT MAX(ID_RECEPCAO_PRODUTO) FROM VESKA_VEN.RECEPCAO_PRODUTO");
      return nova != antes && CaixasDaNova() == 1;
    }));
    kbtest::Key(d, Qt::Key_F5);
    QTest::qWait(1500);  // frames of the same box keep coming meanwhile
    EXPECT_EQ(CaixasDaNova(), 1) << "the same box confirmed twice";
    // The next two automatically, as each settles on the scale; the product changes while the
    // second box is still on it.
    Marca(d.findChild<QCheckBox*>("cbPesoAutomatico"), true);
    kbtest::Key(d, Qt::Key_F6);
    balanca->Escreve("take\n");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return CaixasDaNova() == 2; }));
    Digita(d, "edProduto", "102");
    Digita(d, "edPecas", "1");
    kbtest::Key(d, Qt::Key_F6);
    balanca->Escreve("take\n");
    ASSERT_TRUE(kbtest::WaitUntil([&] { return CaixasDaNova() == 3; }));
    balanca->Escreve("take\n");
    // The pallet of the second product, closed by its button after the question.
    auto* frame = d.findChild<QWidget*>("F_FramePaletizar1");
    ASSERT_NE(frame, nullptr);
    auto* encerra = frame->findChild<QAbstractButton*>("btnEncerrarPallet");
    ASSERT_NE(encerra, nullptr);
    ASSERT_TRUE(kbtest::WaitUntil([&] { return encerra->isEnabled(); }));
    std::string pergunta;
    kbtest::NextModal<QMessageBox> sim([&](QMessageBox& m) {
      pergunta = m.text().toStdString();
      kbtest::Click(kbtest::ButtonWithText(m, "Sim"));
    });
    kbtest::Click(encerra);
    EXPECT_TRUE(sim.Acted());
    EXPECT_EQ(pergunta.rfind("Deseja encerrar o Pallet: ", 0), 0u) << pergunta;
    kbtest::Click(d, "B_Grava");
  });
  ASSERT_TRUE(kbtest::Activate(l));
  kbtest::Click(l, "B_Novo");
  ASSERT_TRUE(detalhe.Acted());
  ASSERT_FALSE(nova.empty());
  EXPECT_EQ(Le("SELECT ID_ENTIDADE FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " + nova),
            "2002");
  // The boxes as weighed, on two pallets: the first product's open, the second's closed.
  const auto caixas = Linhas(
      "SELECT I.NUMERO_CAIXA, P.CODIGO_PRODUTO, I.PESO, PL.SITUACAO "
      "FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_VEN.PRODUTO P, VESKA_PCP.PALLET PL "
      "WHERE P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO AND PL.ID_PALLET = I.ID_PALLET "
      "AND I.ID_RECEPCAO_PRODUTO = " +
      nova + " ORDER BY I.NUMERO_CAIXA");
  const std::vector<std::string> esperadas = {"101 8,8 I", "101 12,4 I", "102 9,6 C"};
  ASSERT_EQ(caixas.size(), esperadas.size());
  for (size_t i = 0; i < caixas.size(); ++i)
    EXPECT_EQ(caixas[i].substr(caixas[i].find(' ') + 1), esperadas[i]);
  // Each box's label reaches the printer whole with its number, product, weight and validity
  // (120 days of shelf life from today's production), and so does the closed pallet's.
  const QString validade = QDate::currentDate().addDays(120).toString("dd/MM/yyyy");
  const char* const pesos[] = {"8,800", "12,400", "9,600"};
  std::vector<QByteArray> etiquetas;
  for (size_t i = 0; i < caixas.size(); ++i)
    etiquetas.push_back(QString("^XA^CI28^FO60,45^A0N,60,60^FD%1^FS^FO60,135^FD%2 %3 kg^FS^FO60,210^FDVAL %4"
                                "^FS^FO60,285^BCN,120,Y,N,N^FD%1^FS^XZ")
                            .arg(QString::fromStdString(caixas[i]).section(' ', 0, 0),
                                 QString::fromStdString(esperadas[i]).section(' ', 0, 0), pesos[i], validade)
                            .toUtf8());
  const std::string pallet =
      Le("SELECT DISTINCT I.ID_PALLET FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_PCP.PALLET PL "
         "WHERE PL.ID_PALLET = I.ID_PALLET AND PL.SITUACAO = 'C' AND I.ID_RECEPCAO_PRODUTO = " +
         nova);
  etiquetas.push_back(QString("^XA^FO40,30^A0N,60,60^FDPALLET %1^FS^FO40,110^BCN,100,Y^FDP%1^FS")
                          .arg(QString::fromStdString(pallet))
                          .toUtf8());
  EXPECT_TRUE(kbtest::WaitUntil([&] {
    const QByteArray impresso = Impresso();
    for (const QByteArray& e : etiquetas)
      if (!impresso.contains(e)) return false;
    return true;
  })) << Impresso().toStdString();
}

// The close from the list: the question, the open pallet closed on the way, the review of the
// boxes no document expected, justified with a text, and the notification of the boxes.
void DiaDeRecepcao::EncerraRecepcao(forms::TForm& l) {
  ASSERT_TRUE(kbtest::Activate(l));
  std::vector<std::string> perguntas;
  const auto responde = [&](QMessageBox& m) {
    perguntas.push_back(m.text().toStdString());
    kbtest::Click(kbtest::ButtonWithText(m, "Sim"));
  };
  kbtest::NextModal<QMessageBox> confirma(responde), pallets(responde);
  kbtest::NextModal<forms::TForm> revisao("F_Recepcao_Produto_Inconsistencias", [&](forms::TForm& r) {
    kbtest::Click(r, "b_SelecionarTodos");
    kbtest::NextModal<forms::TForm> justifica("F_Recepcao_Produto_Justificar", [](forms::TForm& j) {
      auto* texto = j.findChild<QPlainTextEdit*>("Memo1");
      ASSERT_NE(texto, nullptr);
      QTest::mouseClick(texto->viewport(), Qt::LeftButton);
      QTest::keyClicks(texto->viewport(), "Caixas conferidas na doca");
      kbtest::Click(j, "SpeedButton2");
    });
    std::string aviso;
    kbtest::NextModal<QMessageBox> concluido([&](QMessageBox& m) {
      aviso = m.text().toStdString();
      kbtest::Click(kbtest::ButtonWithText(m, "OK"));
    });
    kbtest::Click(r, "SpeedButton4");
    EXPECT_TRUE(justifica.Acted());
    EXPECT_EQ(aviso, "Processamento concluído !");
    kbtest::Click(r, "B_Sair");
  });
  kbtest::SelfClosingModal espera("F_AguardaIntegracao");
  kbtest::Click(l, "B_Encerra");
  EXPECT_TRUE(revisao.Acted());
  ASSERT_EQ(perguntas.size(), 2u);
  EXPECT_EQ(perguntas[0], "Confirma encerramento da recepção " + nova + " ?");
  EXPECT_EQ(
      perguntas[1].rfind("Antes de Encerrar a Recepção é necessário Encerrar os seguintes Pallets: ", 0), 0u)
      << perguntas[1];
  EXPECT_NE(
      Le("SELECT DATA_ENCERRAMENTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " + nova), "");
  EXPECT_EQ(Linhas("SELECT DISTINCT PL.SITUACAO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO I, VESKA_PCP.PALLET PL "
                   "WHERE PL.ID_PALLET = I.ID_PALLET AND I.ID_RECEPCAO_PRODUTO = " +
                   nova),
            std::vector<std::string>{"C"});
  // The endpoint took one notification: the reception and its boxes summed per product.
  QFile registro(pasta + "/webhook.jsonl");
  QList<QByteArray> pedidos;
  ASSERT_TRUE(kbtest::WaitUntil([&] {
    if (!registro.open(QIODevice::ReadOnly)) return false;
    pedidos = registro.readAll().trimmed().split('\n');
    registro.close();
    return !pedidos[0].isEmpty();
  }));
  ASSERT_EQ(pedidos.size(), 1);
  const QJsonObject documento =
      QJsonDocument::fromJson(QJsonDocument::fromJson(pedidos[0]).object().value("body").toString().toUtf8())
          .object();
  EXPECT_EQ(documento.value("operacao").toString(), "insert");
  EXPECT_EQ(QString::number(documento.value("id_integracao").toDouble()).toStdString(), nova);
  const QJsonArray itens = documento.value("dados").toObject().value("itens").toArray();
  ASSERT_EQ(itens.size(), 2) << pedidos[0].toStdString();
  const struct {
    int produto, quantidade;
    double peso;
  } somas[] = {{101, 2, 21.2}, {102, 1, 9.6}};
  for (int i = 0; i < 2; ++i) {
    const QJsonObject item = itens[i].toObject();
    EXPECT_EQ(item.value("codigo_produto").toInt(), somas[i].produto);
    EXPECT_EQ(item.value("quantidade").toInt(), somas[i].quantidade);
    EXPECT_DOUBLE_EQ(item.value("peso").toDouble(), somas[i].peso);
  }
}

// The closed reception's report: the list shows closed receptions too, the operator clicks the
// reception's row and its Imprime button; the preview closes by its button.
void DiaDeRecepcao::ImprimeRecepcao(forms::TForm& l) {
  ASSERT_TRUE(kbtest::Activate(l));
  Marca(l.findChild<QCheckBox*>("cbEncerrados"), true);
  auto* grade = l.findChild<QTableView*>("DBGrid1");
  ASSERT_NE(grade, nullptr);
  QModelIndex linha;
  for (int r = 0; r < grade->model()->rowCount() && !linha.isValid(); ++r)
    for (int c = 0; c < grade->model()->columnCount(); ++c)
      if (grade->model()->index(r, c).data().toString().toStdString() == nova) {
        linha = grade->model()->index(r, c);
        break;
      }
  ASSERT_TRUE(linha.isValid()) << "the closed reception is listed";
  grade->scrollTo(linha);
  QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualRect(linha).center());
  kbtest::NextModal<forms::TForm> previa("F_Preview", [](forms::TForm& p) { kbtest::Click(p, "B_Sair"); });
  kbtest::Click(l, "B_Imprime");
  EXPECT_TRUE(previa.Acted());
}

TEST_F(DiaDeRecepcao, AStationWorksItsReceptionsThroughTheHostsWindows) {
  kbhost::HostNaTela tela(banco);
  host::Host& h = tela.host;
  host::HostWindow& janela = *tela.janela;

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
    NovaRecepcao(l);
    EncerraRecepcao(l);
    ImprimeRecepcao(l);
    kbtest::Click(l, "B_Sair");
  });
  kbhost::Menu(janela, Qt::Key_R, 0);  // "Recepção de produtos (modal)"
  EXPECT_TRUE(listaAberta);

  // The host ends normally: its Sair menu closes the window and unloads the library.
  kbhost::Menu(janela, Qt::Key_S, 0);
  EXPECT_TRUE(kbtest::WaitUntil([&] { return !janela.isVisible(); }));
  EXPECT_FALSE(h.Loaded());
}

}  // namespace
