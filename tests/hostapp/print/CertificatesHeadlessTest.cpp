// kolbrite-host --headless print of every certificate of the client plants on its demo shipment,
// and of the two stand-alone documents on the demo's stand-alone items: pages written, and the
// batches stamped by the routines that stamp them.
#include <gtest/gtest.h>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "hostapp/HostProcess.h"

#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"

#include <string>
#include <vector>

namespace {

class CertificatesHeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    database = (folder.path() + "/demo.db").toStdString();
    erp::DemoOptions options;
    options.rolePassword = "demo-role";
    erp::DemoDatabase::Create(database, options);
  }
  HostRun Host(const QStringList& args) {
    return RunKolbriteHost(
        folder.path(), QStringList{"--db", QString::fromStdString(database), "--headless", "print"} + args);
  }
  int64_t Count(const std::string& sql) {
    auto s = erp::OpenSession(database, "SYSTEM");
    auto st = s->Prepare(sql);
    return st->Step() ? st->Column(0).AsInteger() : -1;
  }

  QTemporaryDir folder;
  std::string database;
};

TEST_F(CertificatesHeadlessTest, EveryCertificatePrintsItsShipment) {
  const struct {
    const char* entry;
    const char* orders;
    const char* text;  // a text of its pages
    bool stamps;       // stamps the batches of its orders
  } certificates[] = {
      {"ex_impressao_certificado_sanitario_quenmora", "5201", "OBS: MANTER SOB REFRIGERACAO.", true},
      {"ex_impressao_certificado_sanitario_pravento", "5202", "RODOVIARIO", true},
      {"ex_impressao_certificado_sanitario_henwarro", "5203", "FINALIZADO", true},
      {"ex_impressao_certificado_sanitario_zorlinde", "5204", "OBS: PRODUTO CONGELADO.", true},
      {"ex_impressao_certificado_sanitario_brascoli", "5205", "BRASCOLI - SIF 2817", false},
      {"ex_impressao_certificado_sanitario_tessaron", "5206", "Temp.: 0 GRAUS", false},
      {"ex_impressao_certificado_sanitario_tessaron_para", "5207", "CARGA LACRADA.", false},
      {"ex_impressao_certificado_sanitario_pellucar", "5208", "CONTINUA...", false},
      {"ex_impressao_certificado_sanitario_pellucarnorte", "5209,5210", "247210", false},
      {"ex_impressao_certificado_sanitario_orvelane", "5211,5212", "Obs:DESCARGA PELA MANHA.", false},
  };
  int document = 400;
  for (const auto& c : certificates) {
    SCOPED_TRACE(c.entry);
    ++document;
    const HostRun r =
        Host({c.entry, "--orders", c.orders, "--document", QString::number(document), "--out", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("--- page 1 ---"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_DOCUMENTO = " +
                    std::to_string(document)) > 0,
              c.stamps);
  }
}

// Pravento's certificate is printed on a job of 66 lines and 160 columns.
TEST_F(CertificatesHeadlessTest, PraventoPrintsOnItsWiderForm) {
  const HostRun pravento =
      Host({"ex_impressao_certificado_sanitario_pravento", "--orders", "5202", "--out", "-"});
  ASSERT_EQ(pravento.exitCode, 0) << pravento.err;
  // Pravento's year at column 152 is on its 160-column page: line 51 of page 1 reaches it.
  std::vector<std::string> lines;
  for (size_t b = 0, e; b < pravento.out.size(); b = e + 1) {
    e = pravento.out.find('\n', b);
    if (e == std::string::npos) e = pravento.out.size();
    lines.push_back(pravento.out.substr(b, e - b));
  }
  ASSERT_GT(lines.size(), 51u);
  EXPECT_GE(QString::fromStdString(lines[51]).size(), 155) << lines[51];
  EXPECT_EQ(pravento.err.find("Erro #09"), std::string::npos) << pravento.err;
}

TEST_F(CertificatesHeadlessTest, StandAloneDocuments) {
  const struct {
    const char* entry;
    const char* text;
  } documents[] = {
      {"ex_impressao_certificado_sanitario_avulso_orvelane", "XXXXXXXXXX"},
      {"ex_impressao_guia_transito_avulso_orvelane", "CARIMBO OFICIAL"},
  };
  for (const auto& d : documents) {
    SCOPED_TRACE(d.entry);
    const QString pdf = folder.path() + "/avulso.pdf";
    const HostRun r = Host({d.entry, "--out", "-", "--pdf", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("--- page 1 ---"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(d.text), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CARNE BOVINA"), std::string::npos) << r.out;
    EXPECT_TRUE(QFile::exists(pdf));
  }
}

}  // namespace
