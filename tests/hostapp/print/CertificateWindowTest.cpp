// The host's certificate screen with the plug-in loaded and bound: the demo's shipment, two
// orders selected in the grid, the print and its preview.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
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

namespace {

TEST(CertificateWindow, PrintsTheSelectedOrdersAndPreviewsThePages) {
  DemoHost demo;
  const std::string& database = demo.database;
  host::Host& h = *demo.host;
  {
    host::CertificateWindow w(h);
    TF_CertificadoInspecao& janela = w.Printer().Window();
    ASSERT_EQ(janela.Q_Pedidos.RecordCount(), 2);  // the first shipment's orders
    janela.DBGrid2->SelectAllRows();
    janela.edSerie->setText("U7");

    const int previewPages = PrintAndClosePreview(w.findChild<QPushButton*>("B_Imprimir"));
    EXPECT_EQ(previewPages, 2);
    const std::string text = w.Printer().PagesText();
    EXPECT_NE(text.find("CONTINUA..."), std::string::npos);
    EXPECT_NE(janela.RDprint1.DumpItems().find("1;24;55;64;U7\n"), std::string::npos);
  }
  auto s = erp::OpenSession(database, "SYSTEM");
  auto st = s->Prepare("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_DOCUMENTO = 1");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsInteger(), 19);
  h.Unload();
}

}  // namespace
