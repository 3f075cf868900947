// The detail window's layout while a reception is weighed, on the demo plant's network-scale
// station: the window opened from the list by its button in its real modal loop, the entry mode
// chosen by clicks, products typed, weights sent by a scale on loopback. Every control keeps its
// place through all of it and every caption stays whole, at 1366 x 768.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <map>
#include <string>

#include "base/U_MensagemPadrao.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Dialogs.h"
#include "forms/core/Folders.h"
#include "host/Library.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "scale/ScaleSim.h"
#include "support/RealModal.h"
#include "support/TestPaths.h"

namespace {

// Where each visible control of the window is, in the window's coordinates; the cells and
// scroll bars of the grids are their grids' own business.
std::map<QWidget*, QRect> Posicoes(QWidget& janela) {
  std::map<QWidget*, QRect> posicoes;
  for (QWidget* w : janela.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&janela) || w->objectName().isEmpty() || qobject_cast<QScrollBar*>(w)) continue;
    bool emGrade = false;
    for (QWidget* p = w->parentWidget(); p && p != &janela; p = p->parentWidget())
      emGrade = emGrade || qobject_cast<QAbstractItemView*>(p);
    if (emGrade) continue;
    posicoes[w] = QRect(w->mapTo(&janela, QPoint(0, 0)), w->size());
  }
  return posicoes;
}

// The captions of the visible buttons, switches and fixed labels that do not fit their boxes.
std::vector<std::string> Cortados(QWidget& janela) {
  std::vector<std::string> cortados;
  for (const auto& [w, r] : Posicoes(janela)) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      if (!b->text().isEmpty() && b->sizeHint().width() > b->width())
        cortados.push_back(b->objectName().toStdString() + " \"" + b->text().toStdString() + "\"");
    } else if (auto* mostrador = dynamic_cast<recepcao::TMostradorPeso*>(w)) {
      if (QFontMetrics(mostrador->FonteDoTexto()).horizontalAdvance(mostrador->text()) >
          mostrador->contentsRect().width())
        cortados.push_back(w->objectName().toStdString() + " \"" + mostrador->text().toStdString() + "\"");
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      if (!l->property("textoElidido").toBool() && !l->wordWrap() && l->sizeHint().width() > l->width())
        cortados.push_back(l->objectName().toStdString() + " \"" + l->text().toStdString() + "\"");
    }
  }
  return cortados;
}

// The demo's network-scale station with a scale on loopback in its frames (a start character,
// stability, six digits, three decimals).
class DisposicaoDetalhe : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::ModalHooks::SetUnhooked(nullptr);
    anterior_ = forms::SetDialogPresenter(&qt_);
    caminho_ = dir_.filePath("demo.db").toStdString();
    erp::DemoDatabase::Create(caminho_, {"demo-role", ""});
    balanca.IntervalMs = 20;
    porta_ = balanca.StartTcp();
    demo_ = erp::OpenSession(caminho_, "OPERADOR");
    demo_->Execute("UPDATE VESKA_PCP.PARAMETRO_BALANCA_ITEM SET IP_PORTA = " + std::to_string(porta_) +
                   " WHERE ID_PARAMETRO_BALANCA_ITEM = 2");
    forms::SetWorkingFolder(dir_.path().toStdString() + "/");
    setenv("ClientName", "RECEPCAO02", 1);
    kb::LibraryLoad(dir_.path().toStdString());
    kb::DBSync(demo_.get());
    demo_->Execute("begin VESKA.PKG_VESKA.SET_EMPRESA(1); end;");
  }
  void TearDown() override {
    balanca.Stop();
    kb::LibraryExit();
    forms::SetWorkingFolder("");
    unsetenv("ClientName");
    forms::SetDialogPresenter(anterior_);
  }

  sim::ScaleSim balanca{[] {
    sim::FrameSpec spec;
    spec.Stop = std::string(17, ' ');
    return spec;
  }()};

 private:
  QTemporaryDir dir_;
  std::string caminho_;
  std::unique_ptr<db::Session> demo_;
  int porta_ = 0;
  forms::QtDialogPresenter qt_;
  forms::DialogPresenter* anterior_ = nullptr;
};

TEST_F(DisposicaoDetalhe, NothingMovesWhileAReceptionIsWeighed) {
  // Boxes come and go on the scale, each held until it is taken off.
  balanca.Sequence = {{0, true, false, true},       {12.5, false, false, true}, {8.8, true, false, true},
                      {999.999, true, false, true}, {0.35, false, false, true}, {0.35, true, false, true},
                      {0, true, false, true}};
  kbtest::ModalWatch watch;
  auto lista = std::make_unique<TF_Recepcao_Produto>();
  lista->show();
  ASSERT_TRUE(kbtest::Activate(*lista));
  bool aberta = false;
  kbtest::NextModal<TF_Recepcao_Produto_Detalhe> detalhe([&](TF_Recepcao_Produto_Detalhe& d) {
    aberta = true;
    auto assenta = [] {
      for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
      }
    };
    assenta();
    EXPECT_LE(d.frameGeometry().width(), 1366);
    EXPECT_LE(d.frameGeometry().height(), 768 - 40);
    // All of it in view: nothing to scroll to, the box list included.
    auto* area = d.findChild<QAbstractScrollArea*>("sbConteudo");
    ASSERT_NE(area, nullptr);
    const std::map<QWidget*, QRect> antes = Posicoes(d);
    for (QWidget* w : {static_cast<QWidget*>(d.cbPesoAutomatico), static_cast<QWidget*>(d.cbImprimeEtq),
                       static_cast<QWidget*>(d.cbPaletizar)})
      EXPECT_TRUE(antes.count(w)) << w->objectName().toStdString() << " is not shown";
    // Each control in place and whole after `passo`.
    auto confere = [&](const std::string& passo) {
      SCOPED_TRACE(passo);
      assenta();
      for (const auto& [w, r] : Posicoes(d)) {
        const auto a = antes.find(w);
        if (a != antes.end()) {
          EXPECT_EQ(r, a->second) << w->objectName().toStdString() << " moved";
        }
        EXPECT_LE(r.right(), d.width()) << w->objectName().toStdString() << " beyond the window";
      }
      EXPECT_EQ(Cortados(d), std::vector<std::string>{});
      EXPECT_FALSE(area->verticalScrollBar()->isVisible());
      EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    };
    confere("shown");
    // The entry modes, by their buttons.
    for (QRadioButton* r : d.rgFormaEntradaItens) {
      const std::string nome = r->text().toStdString();
      if (nome == "Manual" || !r->isEnabled()) continue;  // Manual asks a supervisor's login
      kbtest::Click(r);
      confere("mode " + nome);
    }
    kbtest::Click(d.rgFormaEntradaItens[1]);  // Balança
    ASSERT_TRUE(d.GroupBoxPesagem->isVisible());
    const std::string imagem = std::string(KB_BINARY_DIR) + "/tf_recepcao_produto_detalhe_pesagem";
    EXPECT_TRUE(d.grab().save(QString::fromStdString(imagem + ".png")));
    // Products of a long and a short name, typed and left.
    for (const char* produto : {"101", "115", "112"}) {
      QTest::mouseClick(d.edProduto, Qt::LeftButton);
      d.edProduto->selectAll();
      QTest::keyClicks(d.edProduto, produto);
      std::string mensagem;
      kbtest::NextModal<TF_MensagemPadrao> recusa([&](TF_MensagemPadrao& m) {
        mensagem = m.lblMsg->text().toStdString();
        kbtest::Click(m, "btnOk");
      });
      QTest::keyClick(d.edProduto, Qt::Key_Tab);
      if (!recusa.Acted()) recusa.Cancel();
      EXPECT_EQ(mensagem, "") << produto;
      confere(std::string("product ") + produto + " " + d.L_Produto->text().toStdString());
    }
    // The weighing starts in the weight field.
    QTest::mouseClick(d.edPeso, Qt::LeftButton);
    ASSERT_TRUE(kbtest::WaitUntil([&] { return d.lblPeso->text() == "0,000"; }))
        << d.lblPeso->text().toStdString();
    confere("weighing");
    // The weights as the scale shows them, unstable and settled, small and wide.
    for (const char* peso : {"12,500", "8,800", "999,999", "0,350", "0,350", "0,000"}) {
      balanca.Take();
      ASSERT_TRUE(kbtest::WaitUntil([&] { return d.lblPeso->text() == QString::fromUtf8(peso); }))
          << peso << ": " << d.lblPeso->text().toStdString();
      confere(std::string("weight ") + peso);
    }
    // The switches of the controls column.
    for (QCheckBox* c : {d.cbImprimeEtq, d.cbPaletizar, d.cbPesoAutomatico}) {
      if (!c->isEnabled()) {
        ADD_FAILURE() << c->text().toStdString() << " disabled";
        continue;
      }
      // On its box, as the operator aims at it (the switch is wider than its text).
      QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(8, c->height() / 2));
      EXPECT_TRUE(c->isChecked()) << c->text().toStdString();
      confere("switch " + c->text().toStdString());
    }
    EXPECT_TRUE(d.grab().save(QString::fromStdString(imagem + "_paletizar.png")));
    kbtest::NextModal<QMessageBox> pergunta(
        [](QMessageBox& m) { kbtest::Click(kbtest::ButtonWithText(m, "Não")); });
    kbtest::Click(d, "B_Sair");
    if (!pergunta.Acted()) pergunta.Cancel();
  });
  kbtest::Click(*lista, "B_Altera");
  EXPECT_TRUE(aberta);
  lista->close();
}

}  // namespace
