// The reception list on a station's screen, worked with the mouse and keys: the row the operator
// chose stays chosen through the listing print, a refresh and a close; the toolbar's buttons keep
// their places whatever the row; each printing button says what it prints.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <map>
#include <set>

#include "report/PreviewWidget.h"
#include "src/reception/ReceptionFixture.h"
#include "support/RealModal.h"
#include "support/StationScreen.h"

// The reception tests run on a station's screen.
KB_TEST_STATION_SCREEN();

namespace {

class ListaNaTela : public ReceptionFixture {
 public:
  void SetUp() override {
    ReceptionFixture::SetUp();
    forms::ModalHooks::SetUnhooked(nullptr);
    anterior = forms::SetDialogPresenter(&qt);
    // Open 10 to 12, closed 13 and 14, printed 15: listed newest first.
    for (int id : {10, 11, 12}) Recepcao(id, "E", 0);
    for (int id : {13, 14}) Recepcao(id, "E", 1);
    Recepcao(15, "E", 2);
    w = Lista();
    w->cbEncerrados->setChecked(true);
    w->AtualizaGrid();
    w->resize(1366, 768 - 40);
    w->show();
    Assenta();
  }
  void TearDown() override {
    w.reset();
    forms::SetDialogPresenter(anterior);
    ReceptionFixture::TearDown();
  }

  // A click on the grid's row that shows reception `id`, as the operator's mouse gives it.
  void ClicaLinha(int id) {
    int linha = -1;
    for (int r = 0; r < w->DBGrid1->model()->rowCount(); ++r)
      if (w->DBGrid1->model()->index(r, 0).data().toString() == QString::number(id)) linha = r;
    ASSERT_GE(linha, 0) << id;
    const QRect celula = w->DBGrid1->visualRect(w->DBGrid1->model()->index(linha, 2));
    QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, celula.center());
    ASSERT_EQ(Atual(), id);
  }
  int Atual() const { return static_cast<int>(w->MainTable.FieldByName("ID_RECEPCAO_PRODUTO").AsInteger()); }
  // The reception the grid highlights.
  int Destacada() const {
    const QModelIndex i = w->DBGrid1->currentIndex();
    return i.isValid() ? w->DBGrid1->model()->index(i.row(), 0).data().toInt() : -1;
  }
  // Where each toolbar button is, by name.
  std::map<std::string, std::string> Lugares() const {
    std::map<std::string, std::string> lugares;
    for (auto* b : w->ToolBar1->findChildren<QToolButton*>()) {
      if (b->objectName().isEmpty() || !b->isVisible()) continue;
      const QRect r = NaJanela(w.get(), b);
      lugares[b->objectName().toStdString()] =
          QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    }
    return lugares;
  }
  // The listing print and its preview's "Fechar".
  void ImprimeListagem() {
    kbtest::ModalWatch watch;
    kbtest::NextModal<report::PreviewWindow> previa([](report::PreviewWindow& p) {
      auto* barra = p.findChild<QToolBar*>();
      auto* fechar = p.findChild<QAction*>("Close");
      ASSERT_TRUE(barra && fechar);
      EXPECT_EQ(fechar->text(), "Fechar");
      kbtest::Click(qobject_cast<QAbstractButton*>(barra->widgetForAction(fechar)));
    });
    kbtest::Click(w->B_Print);
    EXPECT_TRUE(previa.Acted());
  }

  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = nullptr;
  std::unique_ptr<TF_Recepcao_Produto> w;
};

// The operator picks a closed reception in the middle of the list, prints the listing and closes
// its preview: the same reception is current and highlighted, the close button still undoes its
// close, its report can still be printed, and no button moved. The same after a refresh, and for
// an open reception picked next (whose close button reads otherwise in the same place).
TEST_F(ListaNaTela, TheChosenRowAndTheToolbarStayThroughTheListingPrintAndARefresh) {
  const std::map<std::string, std::string> lugares = Lugares();
  struct Caso {
    int id;
    const char* encerra;
    bool imprime;
  } casos[] = {{14, "Desfaz En&cerrar", true}, {11, "En&cerrar", false}, {13, "Desfaz En&cerrar", true}};
  for (const Caso& c : casos) {
    ClicaLinha(c.id);
    for (int vez = 0; vez < 2; ++vez) {
      ImprimeListagem();
      EXPECT_EQ(Atual(), c.id) << vez;
      EXPECT_EQ(Destacada(), c.id) << vez;
      EXPECT_EQ(w->B_Encerra->text().toStdString(), c.encerra) << c.id;
      EXPECT_EQ(w->B_Imprime->isEnabled(), c.imprime) << c.id;
      EXPECT_EQ(Lugares(), lugares) << c.id;
    }
    kbtest::Click(w.get()->B_Localiza);
    EXPECT_EQ(Atual(), c.id);
    EXPECT_EQ(Destacada(), c.id);
    EXPECT_EQ(w->B_Encerra->text().toStdString(), c.encerra) << c.id;
    EXPECT_EQ(Lugares(), lugares) << c.id;
  }
  // The listing, then the close of the reception the operator chose: the close is that
  // reception's, and it stays chosen with its undo in the same place.
  ClicaLinha(12);
  ImprimeListagem();
  {
    kbtest::ModalWatch watch;
    std::string pergunta;
    kbtest::NextModal<QMessageBox> confirma([&](QMessageBox& m) {
      pergunta = m.text().toStdString();
      kbtest::Click(kbtest::ButtonWithText(m, "Sim"));
    });
    kbtest::Click(w->B_Encerra);
    EXPECT_NE(pergunta.find("Confirma encerramento"), std::string::npos) << pergunta;
  }
  EXPECT_FALSE(
      Scalar("SELECT data_encerramento FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = 12")
          .IsNull());
  EXPECT_TRUE(
      Scalar("SELECT data_encerramento FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = 10")
          .IsNull());
  EXPECT_EQ(Atual(), 12);
  EXPECT_EQ(Destacada(), 12);
  EXPECT_EQ(w->B_Encerra->text().toStdString(), "Desfaz En&cerrar");
  EXPECT_TRUE(w->B_Imprime->isEnabled());
  EXPECT_EQ(Lugares(), lugares);
  ImprimeListagem();
  EXPECT_EQ(Atual(), 12);
}

// Closing a reception whose labels stations still owe (this one and another) names them by
// station and asks first: "Não" leaves the reception open with its labels owed, "Sim" closes it.
TEST_F(ListaNaTela, ClosingAReceptionWithOwedLabelsNamesThemAndAsksFirst) {
  for (int pallet : {7, 8, 9})
    (*erp)->Execute("INSERT INTO VESKA_PCP.PALLET (ID_PALLET, SITUACAO) VALUES (:p, 'C')", {{"p", pallet}});
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO (ID_ITEM_RECEPCAO_PRODUTO, ID_GANCHEIRA, ID_PALLET, "
      "ID_RECEPCAO_PRODUTO, NOME_TERMINAL, DATA_REGISTRO) SELECT 0, 0, ID_PALLET, 11, DECODE(ID_PALLET, 9, "
      "'ESTACAO02', 'ESTACAO01'), SYSDATE FROM VESKA_PCP.PALLET");
  const char* const pergunta =
      "A recepção 11 tem 3 etiqueta(s) devida(s), que podem não ter sido impressas:\nEstação ESTACAO01:\n"
      "Pallets: 7, 8\nEstação ESTACAO02:\nPallet: 9\nElas são oferecidas para impressão na estação que as "
      "deve, "
      "ao abrir a recepção nela.\nDeseja encerrar a recepção assim mesmo?";
  const auto encerrada = [&] {
    return !Scalar("SELECT data_encerramento FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = 11")
                .IsNull();
  };
  for (const char* resposta : {"Não", "Sim"}) {
    SCOPED_TRACE(resposta);
    ClicaLinha(11);
    kbtest::ModalWatch watch;
    std::string perguntas;
    const auto responde = [&](const char* botao) {
      return [&perguntas, botao](QMessageBox& m) {
        perguntas += m.text().toStdString() + "|";
        kbtest::Click(kbtest::ButtonWithText(m, botao));
      };
    };
    kbtest::NextModal<QMessageBox> confirma(responde("Sim")), devidas(responde(resposta));
    kbtest::Click(w->B_Encerra);
    perguntas.erase(std::remove(perguntas.begin(), perguntas.end(), '\r'), perguntas.end());
    ASSERT_TRUE(devidas.Acted()) << perguntas;
    EXPECT_EQ(perguntas.substr(perguntas.find('|') + 1), std::string(pergunta) + "|");
    EXPECT_EQ(encerrada(), std::string(resposta) == "Sim");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO"), 3) << "still owed";
  }
}

// Each button of the list's toolbar has a caption of its own: the reception report's "Imprime"
// and the listing's print are told apart, and so are their menu entries.
TEST_F(ListaNaTela, EachPrintingButtonSaysWhatItPrints) {
  std::set<QString> legendas;
  for (auto* b : w->ToolBar1->findChildren<QToolButton*>())
    if (b->isVisible()) {
      EXPECT_TRUE(legendas.insert(kbtest::WithoutMnemonic(b->text())).second) << b->text().toStdString();
    }
  EXPECT_EQ(w->B_Imprime->text().toStdString(), "&Imprime");
  EXPECT_EQ(w->B_Print->text().toStdString(), "Im&prime Listagem");
  EXPECT_EQ(w->Imprime1->text().toStdString(), "Im&prime Listagem");
  EXPECT_EQ(w->Imprime2->text().toStdString(), "Imprime");
}

}  // namespace
