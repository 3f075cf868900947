// The band certificates and guides printed from the host's certificate screen: the model chosen,
// the job sized for the form, the pages in the preview.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QPushButton>

#include "hostapp/DemoHost.h"

#include "CertificatePrint.h"
#include "CertificateWindow.h"
#include "Host.h"
#include "hostwindows/TF_CertificadoInspecao.h"

namespace {

TEST(BandWindow, PrintsBandFormsAndPreviewsThem) {
  DemoHost demo;
  host::Host& h = *demo.host;
  {
    host::CertificateWindow w(h);
    auto* romaneio = w.findChild<QComboBox*>("cbRomaneio");
    auto* modelo = w.findChild<QComboBox*>("cbModelo");
    TF_CertificadoInspecao& janela = w.Printer().Window();
    const struct {
      int shipment;
      const char* entry;
      int pages, columns, itemLine, itemColumn;
    } cases[] = {
        {7301, "ex_impressao_certificado_sanitario_marquelo", 1, 160, 16, 8},
        {7302, "ex_impressao_certificado_sanitario_marquelo_pardimo", 2, 160, 17, 8},
        {7303, "ex_impressao_certificado_sanitario_marquelo_lontrevo", 1, 160, 20, 8},
        {7304, "ex_ImpressaoCertificadoSanitarioMarqueloKelvora", 1, 160, 16, 8},
        {7305, "ex_impressao_certificado_sanitario_corvasto", 1, 160, 18, 12},
        {7306, "ex_impressao_certificado_sanitario_abrelso", 2, 155, 20, 8},
        {7301, "ex_impressao_guia_transito_marquelo", 1, 160, 17, 8},
        {7302, "ex_impressao_guia_transito_marquelo_pardimo", 2, 160, 17, 8},
        {7304, "ex_ImpressaoGuiaTransitoMarqueloKelvora", 1, 160, 16, 8},
        {7307, "ex_impressao_guia_transito_oskarelo", 1, 136, 17, 1},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.entry);
      ASSERT_GE(romaneio->findData(c.shipment), 0);
      romaneio->setCurrentIndex(romaneio->findData(c.shipment));
      const int i = modelo->findText(c.entry);
      ASSERT_GE(i, 0);
      modelo->setCurrentIndex(i);
      janela.DBGrid2->SelectAllRows();
      EXPECT_EQ(PrintAndClosePreview(w.findChild<QPushButton*>("B_Imprimir")), c.pages);
      EXPECT_EQ(janela.RDprint1.TamanhoQteColunas, c.columns);
      // The first row's description at the form's first item line and column.
      const std::string first =
          "1;" + std::to_string(c.itemLine) + ";" + std::to_string(c.itemColumn) + ";64;";
      const std::string items = janela.RDprint1.DumpItems();
      EXPECT_TRUE(items.find(first + "CARNE BOVINA") != std::string::npos ||
                  items.find(first + "SEBO BOVINO") != std::string::npos)
          << items;
    }
  }
  h.Unload();
}

}  // namespace
