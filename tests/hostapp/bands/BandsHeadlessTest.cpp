// kolbrite-host --headless print of every band certificate and guide on its demo shipment: pages
// written with no position refused on the job size the host gives, every row's batches stamped
// with the document and committed.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "hostapp/HostProcess.h"

#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"

namespace {

class BandsHeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    database = (folder.path() + "/demo.db").toStdString();
    erp::DemoOptions options;
    options.rolePassword = "demo-role";
    erp::DemoDatabase::Create(database, options);
  }
  int64_t Count(const std::string& sql) {
    auto s = erp::OpenSession(database, "SYSTEM");
    auto st = s->Prepare(sql);
    return st->Step() ? st->Column(0).AsInteger() : -1;
  }

  QTemporaryDir folder;
  std::string database;
};

TEST_F(BandsHeadlessTest, EveryBandRoutinePrintsItsShipment) {
  const struct {
    const char* entry;
    int order;
    const char* type;  // document type of the stamp
    int pages;
    const char* text;  // a text of its pages
  } routines[] = {
      {"ex_impressao_certificado_sanitario_marquelo", 5301, "C", 1,
       "PRODUTO CONGELADO. CONSERVAR A -18 GRAUS."},
      {"ex_impressao_certificado_sanitario_marquelo_pardimo", 5302, "C", 2, "ROD: PRD-2B02"},
      {"ex_impressao_certificado_sanitario_marquelo_lontrevo", 5303, "C", 1, "XXXXXX"},
      {"ex_ImpressaoCertificadoSanitarioMarqueloKelvora", 5304, "C", 1, "CARGA LACRADA NA ORIGEM."},
      {"ex_impressao_certificado_sanitario_corvasto", 5305, "C", 1, "FRIGORIFICO VESPIRANO S/A"},
      {"ex_impressao_certificado_sanitario_abrelso", 5306, "C", 2, "FRIGORIFICO ABRELSO LTDA"},
      {"ex_impressao_guia_transito_marquelo", 5301, "G", 1, "ROD: MRQ-1A01"},
      {"ex_impressao_guia_transito_marquelo_pardimo", 5302, "G", 2, "MANTER SOB REFRIGERACAO."},
      {"ex_ImpressaoGuiaTransitoMarqueloKelvora", 5304, "G", 1, "ROD: KLV-4D04"},
      {"ex_impressao_guia_transito_oskarelo", 5307, "G", 1, "MANTER A -12 GRAUS."},
  };
  int document = 600;
  for (const auto& r : routines) {
    SCOPED_TRACE(r.entry);
    ++document;
    const HostRun run = RunKolbriteHost(
        folder.path(), {"--db", QString::fromStdString(database), "--headless", "print", r.entry, "--orders",
                        QString::number(r.order), "--document", QString::number(document), "--out", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("POSIÇÃO INVÁLIDA"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("--- page " + std::to_string(r.pages) + " ---"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("--- page " + std::to_string(r.pages + 1) + " ---"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(r.text), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("xxxxxxxxxx"), std::string::npos) << run.out;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA LE, VESKA_VEN.ITEM_PEDIDO_LOTE IPL, "
                    "VESKA_VEN.ITEM_PEDIDO IP WHERE IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE "
                    "AND IP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO AND IP.SEQUENCIAL_PEDIDO = " +
                    std::to_string(r.order) + " AND LE.TIPO_DOCUMENTO = '" + r.type +
                    "' AND LE.NUMERO_DOCUMENTO = " + std::to_string(document)),
              Count("SELECT COUNT(*) FROM VESKA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = " +
                    std::to_string(r.order)));
  }
}

// An order without invoiced products: the message on standard error, nothing stamped, exit 0.
TEST_F(BandsHeadlessTest, NoProductsAbortsQuietly) {
  {
    auto s = erp::OpenSession(database, "SYSTEM");
    s->Execute("DELETE VESKA_VEN.ITEM_SAIDA_PRODUTO WHERE SEQUENCIAL_NOTA_SAIDA = 5303");
  }
  const HostRun run =
      RunKolbriteHost(folder.path(), {"--db", QString::fromStdString(database), "--headless", "print",
                                      "ex_impressao_certificado_sanitario_marquelo_lontrevo", "--orders",
                                      "5303", "--out", "-"});
  // The silent abort: the message, then its own exit status and nothing written.
  ASSERT_EQ(run.exitCode, 3) << run.err;
  EXPECT_NE(run.err.find("Não há produtos para imprimir!"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_DOCUMENTO IS NOT NULL"), 0);
}

}  // namespace
