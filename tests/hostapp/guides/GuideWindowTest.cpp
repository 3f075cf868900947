// A transit guide printed from the host's certificate screen: the guide chosen as the model
// makes the document a "Guia de Trânsito", Kelvora's shipment prints on its wider job and the
// pages reach the preview; the observation typed in the memo prints as the operator sees it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "hostapp/DemoHost.h"

#include "CertificatePrint.h"
#include "CertificateWindow.h"
#include "Host.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "hostwindows/TF_CertificadoInspecao.h"
#include "matrixprint/Preview.h"
#include "support/LinhasNaTela.h"
#include "support/RealModal.h"

namespace {

TEST(GuideWindow, PrintsTheChosenGuideAndPreviewsIt) {
  DemoHost demo;
  const std::string& database = demo.database;
  host::Host& h = *demo.host;
  {
    host::CertificateWindow w(h);
    auto* romaneio = w.findChild<QComboBox*>("cbRomaneio");
    auto* modelo = w.findChild<QComboBox*>("cbModelo");
    ASSERT_GE(romaneio->findData(7104), 0);
    romaneio->setCurrentIndex(romaneio->findData(7104));
    const int kelvora = modelo->findText("ex_impressao_guia_transito_kelvora");
    ASSERT_GE(kelvora, 0);
    modelo->setCurrentIndex(kelvora);
    TF_CertificadoInspecao& janela = w.Printer().Window();
    EXPECT_EQ(janela.VizuviRadioGroup1->ItemIndex(), 0);
    janela.DBGrid2->SelectAllRows();

    const int previewPages = PrintAndClosePreview(w.findChild<QPushButton*>("B_Imprimir"));
    // Eleven rows: nine on page 1, two and the memo's lines on page 2.
    EXPECT_EQ(previewPages, 2);
    EXPECT_EQ(janela.RDprint1.TamanhoQteColunas, 150);
    const std::string itens = janela.RDprint1.DumpItems();
    EXPECT_NE(itens.find(";40;143;16;"), std::string::npos) << itens;
  }
  auto s = erp::OpenSession(database, "SYSTEM");
  auto st = s->Prepare(
      "SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE TIPO_DOCUMENTO = 'G' AND NUMERO_DOCUMENTO = 1");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsInteger(), 11);
  h.Unload();
}

// A medium guide from the certificate screen: Orvelane reads the orders selected in the grid,
// prints each invoice on a page of its own on the second job sized for its form, and the preview
// shows both pages; the window's report query is the host's again afterwards.
TEST(GuideWindow, PrintsAMediumGuideOnTheSecondJob) {
  DemoHost demo;
  host::Host& h = *demo.host;
  {
    host::CertificateWindow w(h);
    auto* romaneio = w.findChild<QComboBox*>("cbRomaneio");
    auto* modelo = w.findChild<QComboBox*>("cbModelo");
    ASSERT_GE(romaneio->findData(7403), 0);
    romaneio->setCurrentIndex(romaneio->findData(7403));
    const int orvelane = modelo->findText("ex_impressao_guia_transito_orvelanebeef");
    ASSERT_GE(orvelane, 0);
    modelo->setCurrentIndex(orvelane);
    TF_CertificadoInspecao& janela = w.Printer().Window();
    janela.DBGrid2->SelectAllRows();
    EXPECT_EQ(PrintAndClosePreview(w.findChild<QPushButton*>("B_Imprimir")), 2);
    EXPECT_EQ(janela.RDprint2.TamanhoQteColunas, 136);
    const std::string itens = janela.RDprint2.DumpItems();
    EXPECT_NE(itens.find("1;27;18;64;347403\n"), std::string::npos) << itens;
    EXPECT_NE(itens.find("2;27;18;64;347411\n"), std::string::npos) << itens;
    EXPECT_NE(itens.find(";39;128;16;"), std::string::npos) << itens;
    EXPECT_TRUE(janela.RDprint1.DumpItems().empty());
    EXPECT_EQ(janela.Q_RelatorioFrig.SQL.Text(), std::string(kSQLRelatorioFrig) + "\n");
    // What a guide left on the job (Dalvessi's settings) is reset before the next call.
    janela.RDprint2.TamanhoQteLPP = mp::TLinhasPorPolegada::Oito;
    janela.RDprint2.FonteTamanhoPadrao = mp::TFonteTamanho::S05cpp;
    janela.RDprint2.TamanhoQteLinhas = 68;
    EXPECT_EQ(PrintAndClosePreview(w.findChild<QPushButton*>("B_Imprimir")), 2);
    EXPECT_EQ(janela.RDprint2.TamanhoQteLPP, mp::TLinhasPorPolegada::Seis);
    EXPECT_EQ(janela.RDprint2.FonteTamanhoPadrao, mp::TFonteTamanho::S10cpp);
    EXPECT_EQ(janela.RDprint2.TamanhoQteLinhas, 50);
  }
  h.Unload();
}

// Shipment 7403 (two invoices) with every order selected and Orvelane's guide as the model.
TF_CertificadoInspecao& EscolheGuiaOrvelane(host::CertificateWindow& w) {
  auto* romaneio = w.findChild<QComboBox*>("cbRomaneio");
  auto* modelo = w.findChild<QComboBox*>("cbModelo");
  EXPECT_GE(romaneio->findData(7403), 0);
  romaneio->setCurrentIndex(romaneio->findData(7403));
  modelo->setCurrentIndex(modelo->findText("ex_impressao_guia_transito_orvelanebeef"));
  TF_CertificadoInspecao& janela = w.Printer().Window();
  janela.DBGrid2->SelectAllRows();
  return janela;
}

// The operator types a long observation into the memo of the shown screen: the memo wraps it on
// the screen at 72 columns, exactly where it reports its lines, and Orvelane's guide prints one
// piece per shown line made of the text as typed (and its " X" tail), with no blank added where
// the screen only wraps.
TEST(GuideWindow, TheObservationPrintsAsTyped) {
  DemoHost demo;
  host::Host& h = *demo.host;
  {
    host::CertificateWindow w(h);
    w.show();
    TF_CertificadoInspecao& janela = EscolheGuiaOrvelane(w);
    const std::string digitado =
        "MANTER A CARGA SOB REFRIGERACAO CONSTANTE DURANTE TODO O TRANSPORTE ATE O DESTINO FINAL";
    janela.Memo1->setFocus();
    QTest::keyClicks(janela.Memo1, QString::fromStdString(digitado));
    ASSERT_EQ(janela.Memo1->Text(), digitado);
    const std::vector<std::string> linhas = janela.Memo1->Lines();
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(testsupport::LinhasNaTela(*janela.Memo1), linhas);

    EXPECT_EQ(PrintAndClosePreview(w.findChild<QPushButton*>("B_Imprimir")), 2);
    std::string texto = digitado;
    for (int i = 0; i < 2016; ++i) texto += " X";
    const std::string itens = janela.RDprint2.DumpItems();
    // Pieces of 126 characters, trimmed: each ends on a blank of the tail.
    EXPECT_NE(itens.find(";9;16;" + texto.substr(0, 125) + "\n"), std::string::npos) << itens;
    EXPECT_NE(itens.find(";9;16;" + texto.substr(126, 125) + "\n"), std::string::npos) << itens;
  }
  h.Unload();
}

// Tab in the observation memo moves on to the next field, as everywhere in the window, and
// leaves no tab in the text; a tab that comes in by the clipboard takes one column on the screen,
// as in the memo's lines, and prints as a blank: the words it stood between stay apart on the
// Orvelane guide ("MANTER SOB", where they printed "MANTERSOB").
TEST(GuideWindow, TabInTheMemoMovesOnAndATabPrintsAsABlank) {
  DemoHost demo;
  host::Host& h = *demo.host;
  {
    host::CertificateWindow w(h);
    w.show();
    ASSERT_TRUE(kbtest::Activate(w));
    TF_CertificadoInspecao& janela = EscolheGuiaOrvelane(w);
    hw::TMemo& memo = *janela.Memo1;
    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(memo.hasFocus());
    QTest::keyClicks(&memo, "MANTER");
    kbtest::Key(w, Qt::Key_Tab);
    EXPECT_FALSE(memo.hasFocus());
    EXPECT_EQ(memo.Text(), "MANTER");

    QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(memo.hasFocus());
    kbtest::Key(w, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&memo, " SOB REFRIGERACAO");
    QGuiApplication::clipboard()->setText("\tCONSTANTE");
    kbtest::Key(w, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(memo.Text(), "MANTER SOB REFRIGERACAO\tCONSTANTE");
    EXPECT_EQ(testsupport::LinhasNaTela(memo), memo.Lines());

    int paginas = 0;
    kbtest::NextModal<mp::TPreviewDialog> previa([&](mp::TPreviewDialog& p) {
      paginas = p.PageCount();
      kbtest::Key(p, Qt::Key_Escape);
    });
    kbtest::Click(w, "B_Imprimir");
    EXPECT_TRUE(previa.Acted());
    EXPECT_EQ(paginas, 2);
    std::string texto = "MANTER SOB REFRIGERACAO CONSTANTE";
    for (int i = 0; i < 2016; ++i) texto += " X";
    // "OBS:" at column 5 and the observation's first piece of 126 characters from column 9.
    const std::string linha = "    OBS:" + texto.substr(0, 125);
    const std::string paginasImpressas = janela.RDprint2.DumpText();
    EXPECT_NE(paginasImpressas.find("\n" + linha + "\n"), std::string::npos) << paginasImpressas;
  }
  h.Unload();
}

}  // namespace
