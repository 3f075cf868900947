// A box left on a station's scale while the station goes away: the station killed, or ended by its
// menus, and started again, the box it recorded still on its scale. Each station is a process of
// the stand-in host with the plug-in loaded, driven through its real windows; the scale is the
// scale simulator as a program of its own on a pseudo-terminal mapped as the station's COM4. The
// box is recorded once; the screen tells the operator to take it off; the next box put on after
// the scale emptied is recorded with its own weight.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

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
const char* const kCompra = "Compra de Produtos";

// -- The station ---------------------------------------------------------------------------------

// The detail window of reception `id` (a purchase) opened by the list's Altera button: the scale's
// entry with the automatic confirm and no labels, product 101 and its pieces typed, F6 to the
// weight field ("DETALHE"); then the parent's commands inside the window: AVISO (wait until the
// screen tells the operator to take the box off), TELA (what the weighing shows), FECHA (the
// window left by its Sair button).
void TrabalhaNaBalanca(forms::TForm& l, const std::string& id) {
  kbhost::Seleciona(l, kCompra, id);
  kbtest::NextModal<forms::TForm> detalhe("F_Recepcao_Produto_Detalhe", [&](forms::TForm& d) {
    kbhost::Marca(kbhost::Opcao(d, "Balança"), true);
    kbhost::Marca(d.findChild<QCheckBox*>("cbImprimeEtq"), false);
    kbhost::Marca(d.findChild<QCheckBox*>("cbPesoAutomatico"), true);
    kbhost::Digita(d, "edProduto", "101");
    kbhost::Digita(d, "edPecas", "1");
    kbtest::Key(d, Qt::Key_F6);  // to the weight field: the scale's port opens
    auto* aviso = d.findChild<QLabel*>("lblRetireCaixa");
    const auto tela = [&] {
      std::string t;
      if (auto* peso = d.findChild<QLabel*>("lblPeso")) t += "peso " + peso->text().toStdString();
      t += aviso && aviso->isVisible() ? "; [" + aviso->text().toStdString() + "]" : "; sem aviso";
      return t;
    };
    kbhost::Responde("DETALHE");
    std::string linha;
    while (kbhost::ProximoComando(linha)) {
      if (linha == "AVISO") {
        kbhost::Responde(kbtest::WaitUntil([&] { return aviso && aviso->isVisible(); })
                             ? "AVISO " + tela()
                             : "SEM AVISO " + tela());
      } else if (linha == "TELA") {
        kbhost::Responde(tela());
      } else if (linha == "FECHA") {
        // Nothing of the header changed; should the window still ask, its No button answers.
        kbtest::NextModal<QMessageBox> pergunta(
            [](QMessageBox& m) { kbtest::Click(kbtest::ButtonWithText(m, "Não")); });
        kbtest::Click(d, "B_Sair");
        if (!pergunta.Acted()) pergunta.Cancel();
        return;
      } else {
        kbhost::Responde("COMANDO? " + linha);
      }
    }
  });
  kbtest::Click(l, "B_Altera");
  kbhost::Responde(detalhe.Acted() ? "FECHADA" : "SEM DETALHE");
}

// A station with a scale: started by the parent test below with the database in
// KB_ESTACAO_BANCO and its devices in KB_DEVICES_INI; ABRE id opens the detail window of
// reception `id` (see TrabalhaNaBalanca).
TEST(EstacaoBalanca, DISABLED_DaPlanta) {
  kbhost::EstacaoDaLista([](forms::TForm& l, host::Host&, const QStringList& c) {
    if (c.value(0) == "ABRE") TrabalhaNaBalanca(l, c.value(1).toStdString());
  });
}

// -- The plant --------------------------------------------------------------------------------------

class BalancaDaEstacao : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta = dir.path();
    banco = kbhost::PlantaDeDemonstracao(pasta, kSenha);
    auto s = erp::OpenSession(banco.toStdString(), "SYSTEM");
    compra = Valor(*s,
                   "SELECT ID_RECEPCAO_PRODUTO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE TIPO_RECEPCAO = 'C' "
                   "AND DATA_ENCERRAMENTO IS NULL AND CODIGO_EMPRESA = 1");
    ASSERT_FALSE(compra.empty());
    s->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET FORMA_ENTRADA = 'B', ID_DESTINO_RECEPCAO_PRODUTO = 1 WHERE "
        "ID_RECEPCAO_PRODUTO = " +
        compra);
    s->Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " + compra);
    // Labels are read by a keyboard reader here: only the scale is on a serial line.
    s->Execute("UPDATE VESKA_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'L' WHERE ESTACAO = 'RECEPCAO01'");
  }
  void TearDown() override {
    unsetenv("KOLBRITE_ROLE_PASSWORD_FILE");
    unsetenv("KOLBRITE_DEMO_PASSWORD");
  }
  static std::string Valor(db::Session& s, const std::string& sql) {
    auto q = s.Prepare(sql);
    return q->Step() ? q->Column(0).AsString() : std::string();
  }
  // The scale program on a pseudo-terminal of the test's folder, mapped as the station's COM4:
  // the scale empty until the first "take", then each box of `pesos` settling and staying until
  // taken.
  std::unique_ptr<kbhost::Simulador> Balanca(const std::vector<std::string>& pesos) {
    QStringList w{"0h"};
    for (const std::string& peso : pesos) {
      for (int i = 0; i < 8; ++i) w << "0";
      w << QString::fromStdString(peso) + "u" << QString::fromStdString(peso) + "h";
    }
    w << "0";
    QDir().mkpath(pasta + "/balanca");
    auto balanca = std::make_unique<kbhost::Simulador>(
        "kb-sim-scale",
        QStringList{"--pty", pasta + "/balanca", "--interval", "20", "--weights", w.join(',')});
    QFile ini(pasta + "/devices.ini");
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[SerialPorts]\nCOM4=" + balanca->Linha() + "\n").toUtf8());
    return balanca;
  }
  // RECEPCAO01, the demo's station with a serial scale on COM4.
  std::unique_ptr<kbhost::Estacao> Estacao() {
    auto e =
        std::make_unique<kbhost::Estacao>(banco, "RECEPCAO01", "EstacaoBalanca.DISABLED_DaPlanta",
                                          QStringList{"KB_DEVICES_INI=" + pasta + "/devices.ini"}, pasta);
    EXPECT_EQ(e->Resposta(), "PRONTA") << e->Saida();
    return e;
  }
  std::vector<std::string> Pesos() {
    return kbhost::Linhas(banco.toStdString(),
                          "SELECT PESO FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " +
                              compra + " ORDER BY ID_ITEM_RECEPCAO_PRODUTO");
  }
  bool Pesou(size_t caixas) {
    return kbtest::WaitUntil([&] { return Pesos().size() >= caixas; });
  }

  QTemporaryDir dir;
  QString pasta, banco;
  std::string compra;
};

// The station records a box and is killed with it on the scale; started again, the reception
// opened again, the box is not recorded again: the screen says to take it off; the next box is
// recorded. The station then ends by its menus with that box on the scale; started again, the
// same.
TEST_F(BalancaDaEstacao, ABoxLeftOnTheScaleAcrossTheStationsRestartIsRecordedOnce) {
  auto balanca = Balanca({"6.6", "7.15", "5.5"});
  auto e1 = Estacao();
  ASSERT_EQ(e1->Comando("ABRE " + compra), "DETALHE") << e1->Saida();
  ASSERT_EQ(balanca->Comando("take"), "ok");  // the first box is put on
  ASSERT_TRUE(Pesou(1)) << e1->Saida();
  e1->Mata();

  auto e2 = Estacao();
  ASSERT_EQ(e2->Comando("ABRE " + compra), "DETALHE") << e2->Saida();
  EXPECT_EQ(e2->Comando("AVISO"), "AVISO peso 6,600; [Retire a caixa da balança]") << e2->Saida();
  EXPECT_EQ(Pesos(), std::vector<std::string>{"6,6"});
  ASSERT_EQ(balanca->Comando("take"), "ok");  // taken off; the next box is put on
  ASSERT_TRUE(Pesou(2)) << e2->Saida();
  EXPECT_EQ(e2->Comando("FECHA"), "FECHADA") << e2->Saida();
  EXPECT_TRUE(e2->Sai()) << e2->Saida();

  auto e3 = Estacao();
  ASSERT_EQ(e3->Comando("ABRE " + compra), "DETALHE") << e3->Saida();
  EXPECT_EQ(e3->Comando("AVISO"), "AVISO peso 7,150; [Retire a caixa da balança]") << e3->Saida();
  ASSERT_EQ(balanca->Comando("take"), "ok");
  ASSERT_TRUE(Pesou(3)) << e3->Saida();
  EXPECT_EQ(e3->Comando("FECHA"), "FECHADA") << e3->Saida();
  EXPECT_TRUE(e3->Sai()) << e3->Saida();
  EXPECT_EQ(Pesos(), (std::vector<std::string>{"6,6", "7,15", "5,5"}));
}

}  // namespace
