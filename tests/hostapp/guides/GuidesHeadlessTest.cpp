// kolbrite-host --headless print of every two-level transit guide on its demo shipment: pages
// written, the batches stamped as a transit guide ("G") and committed; and of every medium guide.
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "hostapp/HostProcess.h"

#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"

namespace {

class GuidesHeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    database = (folder.path() + "/demo.db").toStdString();
    erp::DemoOptions options;
    options.rolePassword = "demo-role";
    erp::DemoDatabase::Create(database, options);
  }
  int Host(const QStringList& args, std::string* out, std::string* err) {
    const HostRun run = RunKolbriteHost(
        folder.path(), QStringList{"--db", QString::fromStdString(database), "--headless", "print"} + args);
    *out = run.out;
    *err = run.err;
    return run.exitCode;
  }
  int64_t Count(const std::string& sql) {
    auto s = erp::OpenSession(database, "SYSTEM");
    auto st = s->Prepare(sql);
    return st->Step() ? st->Column(0).AsInteger() : -1;
  }

  QTemporaryDir folder;
  std::string database;
};

TEST_F(GuidesHeadlessTest, EveryGuidePrintsItsShipment) {
  const struct {
    const char* entry;
    int order;
    const char* text;  // a text of its pages
  } guides[] = {
      {"ex_ImpressaoGuiaTransitoQuenmora", 5101, "RODOVIARIO - RBT-2A31"},
      {"ex_ImpressaoGuiaTransitoSildoran", 5102, "HENWARRO - S.I.F 2817"},
      {"ex_impressao_guia_transito_sildoran_nuvessa", 5103,
       "S.I.F.2817"},  // the SIF list overstrikes the origin
      {"ex_impressao_guia_transito_kelvora", 5104, "TRANSPORTE EM CAMARA FRIA."},
      {"ex_impressao_guia_transito_pravento", 5105, "PRODUCAO: "},
      {"ex_impressao_guia_transito_henwarro", 5106, "HENWARRO"},
      {"ex_impressao_guia_transito_zorlinde", 5107, "OBS: PRODUTO CONGELADO."},
      {"ex_impressao_guia_transito_ulmarita_alimentos", 5108, "CONTINUA..."},
  };
  int document = 300;
  for (const auto& g : guides) {
    SCOPED_TRACE(g.entry);
    ++document;
    std::string out, err;
    ASSERT_EQ(Host({g.entry, "--orders", QString::number(g.order), "--document", QString::number(document),
                    "--out", "-"},
                   &out, &err),
              0)
        << err;
    EXPECT_NE(out.find("--- page 1 ---"), std::string::npos) << out;
    EXPECT_NE(out.find(g.text), std::string::npos) << out;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA LE, VESKA_VEN.ITEM_PEDIDO_LOTE IPL, "
                    "VESKA_VEN.ITEM_PEDIDO IP WHERE IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE "
                    "AND IP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO AND IP.SEQUENCIAL_PEDIDO = " +
                    std::to_string(g.order) +
                    " AND LE.TIPO_DOCUMENTO = 'G' AND LE.NUMERO_DOCUMENTO = " + std::to_string(document)),
              Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = " +
                    std::to_string(g.order)));
  }
}

// Pravento's form is printed on a job of 160 columns: the year at column 152 is on the page.
TEST_F(GuidesHeadlessTest, PraventoPrintsOnItsWiderForm) {
  std::string out, err;
  ASSERT_EQ(Host({"ex_impressao_guia_transito_pravento", "--orders", "5105", "--out", "-"}, &out, &err), 0)
      << err;
  EXPECT_EQ(err.find("POSIÇÃO INVÁLIDA"), std::string::npos) << err;
  EXPECT_NE(out.find(QString::number(QDate::currentDate().year()).toStdString()), std::string::npos);
}

// The medium guides on their demo shipments: the pages of the second job on the client's form
// size, nothing refused.
TEST_F(GuidesHeadlessTest, EveryMediumGuidePrintsItsShipment) {
  const QString ano = QString::number(QDate::currentDate().year());
  const struct {
    const char* entry;
    const char* orders;
    int pages;
    std::string texts[2];  // texts of its pages
  } guides[] = {
      // 14 products, one of them in two parts: 15 rows, one full page.
      {"ex_impressao_guia_transito_pellucar",
       "5401",
       1,
       {"QUARTO TRASEIRO BOVINO", "CAMINHAO BAU FRIGORIFICO PLACA: PLC-4A01"}},
      {"ex_impressao_guia_transito_pellucarnorte", "5402", 1, {"OBS:", "1401002 / S.I.F 2817"}},
      // Two orders, two invoices: a page each.
      {"ex_impressao_guia_transito_orvelanebeef", "5403,5411", 2, {"347403", "347411"}},
      // The memo lines are justified: single words are looked for.
      {"ex_impressao_guia_transito_tessaron", "5404", 2, {"REFRIGERACAO", "Temp.: 0 GRAUS"}},
      {"ex_impressao_guia_transito_tessaron_para", "5405", 1, {"BELEM.", "Temp.: 0 GRAUS"}},
      // Nine rows and the star line fill page 1: the observation goes to page 2.
      {"ex_impressao_guia_transito_vinteral", "5406", 2, {"VINTERAL - S.I.F.: 1892", "PRODUTO CONGELADO."}},
      // 21 rows: 19 on the long first page.
      {"ex_impressao_guia_transito_dalvessi", "5407", 2, {"DALVESSI", "CAMARA"}},
  };
  int document = 400;
  for (const auto& g : guides) {
    SCOPED_TRACE(g.entry);
    std::string out, err;
    ASSERT_EQ(Host({g.entry, "--orders", g.orders, "--document", QString::number(++document), "--out", "-"},
                   &out, &err),
              0)
        << err;
    EXPECT_EQ(err.find("POSIÇÃO INVÁLIDA"), std::string::npos) << err;
    EXPECT_NE(out.find("--- page " + std::to_string(g.pages) + " ---"), std::string::npos) << out;
    EXPECT_EQ(out.find("--- page " + std::to_string(g.pages + 1) + " ---"), std::string::npos) << out;
    for (const std::string& t : g.texts) EXPECT_NE(out.find(t), std::string::npos) << t << "\n" << out;
    // The footer's year (columns 125 to 132) is on the page.
    EXPECT_NE(out.find(ano.right(2).toStdString()), std::string::npos);
  }
}

}  // namespace
