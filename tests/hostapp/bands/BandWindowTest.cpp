// A band certificate and a band guide printed from the host's certificate screen: the model chosen,
// the job sized for the form, the pages in the preview.
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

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
      int pages, columns, itemLine;
    } cases[] = {
        {7306, "ex_impressao_certificado_sanitario_abrelso", 2, 155, 20},
        {7302, "ex_impressao_guia_transito_marquelo_pardimo", 2, 160, 17},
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
      EXPECT_NE(janela.RDprint1.DumpItems().find("1;" + std::to_string(c.itemLine) + ";8;64;CARNE BOVINA"),
                std::string::npos)
          << janela.RDprint1.DumpItems();
    }
  }
  h.Unload();
}

}  // namespace
