// The host's stand-alone screen with the plug-in loaded and bound: the demo's items, an item
// added, both stand-alone documents printed and previewed; and a plant's certificate printed
// and previewed from the certificate screen.
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "hostapp/DemoHost.h"

#include "CertificatePrint.h"
#include "CertificateWindow.h"
#include "StandAlonePrint.h"
#include "StandAloneWindow.h"
#include "hostwindows/TF_CertificadoInspecao.h"
#include "hostwindows/TF_CertificadoInspecaoAvulsa.h"

namespace {

TEST(StandAloneWindow, PrintsBothDocumentsAndPreviewsThePages) {
  DemoHost demo;
  {
    host::StandAloneWindow w(*demo.host);
    TF_CertificadoInspecaoAvulsa& janela = w.Printer().Window();
    EXPECT_EQ(janela.Q_Certificado_Avulsa.RecordCount(), 5);
    w.Printer().AddItem(106, 250.5, 10, "CAIXAS");
    EXPECT_EQ(janela.Q_Certificado_Avulsa.RecordCount(), 6);
    janela.Edit2->setText("CONSIGNATARIO AVULSO");
    auto* modelo = w.findChild<QComboBox*>("cbModelo");
    ASSERT_EQ(modelo->count(), 2);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(modelo->itemText(i).toStdString());
      modelo->setCurrentIndex(i);
      EXPECT_EQ(PrintAndClosePreview(w.findChild<QPushButton*>("B_Imprimir")), 1);
      const std::string text = w.Printer().PagesText();
      EXPECT_NE(text.find("CONSIGNATARIO AVULSO"), std::string::npos) << text;
      EXPECT_NE(text.find("250,500"), std::string::npos) << text;
    }
  }
  demo.host->Unload();
}

TEST(CertificateWindow, PrintsAPlantsCertificateAndPreviewsIt) {
  DemoHost demo;
  {
    host::CertificateWindow w(*demo.host);
    auto* romaneio = w.findChild<QComboBox*>("cbRomaneio");
    romaneio->setCurrentIndex(romaneio->findData(7209));
    auto* modelo = w.findChild<QComboBox*>("cbModelo");
    modelo->setCurrentIndex(modelo->findText("ex_impressao_certificado_sanitario_pellucarnorte"));
    TF_CertificadoInspecao& janela = w.Printer().Window();
    ASSERT_EQ(janela.Q_Pedidos.RecordCount(), 2);
    janela.DBGrid2->SelectAllRows();
    // One certificate per invoice.
    EXPECT_EQ(PrintAndClosePreview(w.findChild<QPushButton*>("B_Imprimir")), 2);
    EXPECT_EQ(janela.RDprint2.TamanhoQteColunas, 136);
  }
  demo.host->Unload();
}

// The host resets each job to its design before every call, so no routine inherits another's
// settings: after Brascoli's 94-column page of 10 cpi, Zorlinde's year at column 134 is placed
// on the designed 136 columns; TessaronPara's wider RDprint2 does not outlive its call.
TEST(CertificatePrint, EachCallStartsFromTheJobsDesign) {
  DemoHost demo;
  {
    host::CertificatePrint print(*demo.host);
    TF_CertificadoInspecao& janela = print.Window();
    print.ShowShipment(7205);
    ASSERT_EQ(print.Print("ex_impressao_certificado_sanitario_brascoli", {5205}, 1).outcome, host::PrintResult::Printed);
    EXPECT_EQ(janela.RDprint1.TamanhoQteColunas, 94);
    print.ShowShipment(7207);
    ASSERT_EQ(print.Print("ex_impressao_certificado_sanitario_tessaron_para", {5207}, 2).outcome,
              host::PrintResult::Printed);
    EXPECT_EQ(janela.RDprint1.TamanhoQteColunas, 136);
    EXPECT_EQ(janela.RDprint2.TamanhoQteColunas, 136);
    print.ShowShipment(7204);
    ASSERT_EQ(print.Print("ex_impressao_certificado_sanitario_zorlinde", {5204}, 3).outcome, host::PrintResult::Printed);
    EXPECT_EQ(janela.RDprint1.TamanhoQteColunas, 136);
    EXPECT_EQ(janela.RDprint1.FonteTamanhoPadrao, mp::TFonteTamanho::S17cpp);
    EXPECT_EQ(janela.RDprint2.TamanhoQteColunas, 92);
    EXPECT_EQ(janela.RDprint2.FonteTamanhoPadrao, mp::TFonteTamanho::S10cpp);
    EXPECT_NE(janela.RDprint1.DumpItems().find(";134;16;"), std::string::npos) << janela.RDprint1.DumpItems();
  }
  demo.host->Unload();
}

}  // namespace
