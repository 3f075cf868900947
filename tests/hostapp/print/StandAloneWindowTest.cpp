// The host's stand-alone screen with the plug-in loaded and bound: the demo's items, an item
// added, both stand-alone documents printed and previewed; every plant's certificate printed
// and previewed from the certificate screen; each call from the jobs' design.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QPushButton>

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

// Every plant's certificate printed from the certificate screen on its demo shipment, previewed.
TEST(CertificateWindow, PrintsEveryPlantsCertificateAndPreviewsIt) {
  DemoHost demo;
  {
    host::CertificateWindow w(*demo.host);
    auto* romaneio = w.findChild<QComboBox*>("cbRomaneio");
    auto* modelo = w.findChild<QComboBox*>("cbModelo");
    TF_CertificadoInspecao& janela = w.Printer().Window();
    const struct {
      const char* entry;
      int shipment;
      int pages;
    } certificates[] = {
        {"ex_impressao_certificado_sanitario_quenmora", 7201, 1},
        {"ex_impressao_certificado_sanitario_pravento", 7202, 1},
        {"ex_impressao_certificado_sanitario_henwarro", 7203, 2},
        {"ex_impressao_certificado_sanitario_zorlinde", 7204, 1},
        {"ex_impressao_certificado_sanitario_brascoli", 7205, 1},
        {"ex_impressao_certificado_sanitario_tessaron", 7206, 2},
        {"ex_impressao_certificado_sanitario_tessaron_para", 7207, 1},
        {"ex_impressao_certificado_sanitario_pellucar", 7208, 2},
        {"ex_impressao_certificado_sanitario_pellucarnorte", 7209, 2},  // one certificate per invoice
        {"ex_impressao_certificado_sanitario_orvelane", 7210, 2},
    };
    for (const auto& c : certificates) {
      SCOPED_TRACE(c.entry);
      romaneio->setCurrentIndex(romaneio->findData(c.shipment));
      const int index = modelo->findText(c.entry);
      ASSERT_GE(index, 0);
      modelo->setCurrentIndex(index);
      janela.DBGrid2->SelectAllRows();
      EXPECT_EQ(PrintAndClosePreview(w.findChild<QPushButton*>("B_Imprimir")), c.pages);
    }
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
    ASSERT_EQ(print.Print("ex_impressao_certificado_sanitario_brascoli", {5205}, 1).outcome,
              host::PrintResult::Printed);
    EXPECT_EQ(janela.RDprint1.TamanhoQteColunas, 94);
    print.ShowShipment(7207);
    ASSERT_EQ(print.Print("ex_impressao_certificado_sanitario_tessaron_para", {5207}, 2).outcome,
              host::PrintResult::Printed);
    EXPECT_EQ(janela.RDprint1.TamanhoQteColunas, 136);
    EXPECT_EQ(janela.RDprint2.TamanhoQteColunas, 136);
    print.ShowShipment(7204);
    ASSERT_EQ(print.Print("ex_impressao_certificado_sanitario_zorlinde", {5204}, 3).outcome,
              host::PrintResult::Printed);
    EXPECT_EQ(janela.RDprint1.TamanhoQteColunas, 136);
    EXPECT_EQ(janela.RDprint1.FonteTamanhoPadrao, mp::TFonteTamanho::S17cpp);
    EXPECT_EQ(janela.RDprint2.TamanhoQteColunas, 92);
    EXPECT_EQ(janela.RDprint2.FonteTamanhoPadrao, mp::TFonteTamanho::S10cpp);
    EXPECT_NE(janela.RDprint1.DumpItems().find(";134;16;"), std::string::npos) << janela.RDprint1.DumpItems();
  }
  demo.host->Unload();
}

}  // namespace
