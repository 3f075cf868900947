// kolbrite-host --headless print on a demo database: the pages written as text and PDF, the
// batches stamped and committed after a successful print, nothing stamped after a failed one,
// and the silent abort after "Não há produtos para imprimir!" (its own exit status and a word why).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "hostapp/HostProcess.h"

#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"

namespace {

struct Saida {
  int exitCode = -1;
  std::string out, err;
};

class HeadlessPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    database = (folder.path() + "/demo.db").toStdString();
    erp::DemoOptions options;
    options.rolePassword = "demo-role";
    erp::DemoDatabase::Create(database, options);
  }
  Saida Host(const QStringList& args) {
    const HostRun run = RunKolbriteHost(
        folder.path(), QStringList{"--db", QString::fromStdString(database), "--headless", "print"} + args);
    return Saida{run.exitCode, run.out, run.err};
  }
  int64_t Count(const std::string& sql) {
    auto s = erp::OpenSession(database, "SYSTEM");
    auto st = s->Prepare(sql);
    return st->Step() ? st->Column(0).AsInteger() : -1;
  }
  void Exec(const std::string& sql) { erp::OpenSession(database, "SYSTEM")->Execute(sql); }

  QTemporaryDir folder;
  std::string database;
};

const char* const kUlmarita = "ex_impressao_certificado_sanitario_ulmarita_alimentos";

TEST_F(HeadlessPrintTest, PrintsPagesAndCommitsTheStamp) {
  const QString pdf = folder.path() + "/certificado.pdf";
  const QString text = folder.path() + "/certificado.txt";
  Saida r = Host({kUlmarita, "--orders", "5001,5002", "--document", "900", "--out", text, "--pdf", pdf});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const std::string pages = f.readAll().toStdString();
  // Nineteen item rows: two pages, the first continued.
  EXPECT_NE(pages.find("--- page 2 ---"), std::string::npos) << pages;
  EXPECT_NE(pages.find("CONTINUA..."), std::string::npos);
  EXPECT_NE(pages.find("OBS: PRODUTO CONGELADO."), std::string::npos);
  EXPECT_NE(pages.find("CARNE BOVINA DESOSSADA CONGELADA - ALCATRA"), std::string::npos);
  QFile p(pdf);
  ASSERT_TRUE(p.open(QIODevice::ReadOnly));
  EXPECT_TRUE(p.read(5) == "%PDF-");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE TIPO_DOCUMENTO = 'C' AND "
                  "NUMERO_DOCUMENTO = 900"),
            19);

  // To standard output, the same pages.
  Saida again = Host({kUlmarita, "--orders", "5001,5002", "--document", "901", "--out", "-"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, pages);
}

TEST_F(HeadlessPrintTest, FailedPrintLeavesNoStamp) {
  // The configuration read after the first item row fails, after the batches were stamped.
  Exec("DROP TABLE VESKA.CONFIG_VESKA");
  const QString text = folder.path() + "/falha.txt";
  Saida r = Host({kUlmarita, "--orders", "5001", "--document", "902", "--out", text});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("ORA-00942"), std::string::npos) << r.err;
  EXPECT_FALSE(QFile::exists(text));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_DOCUMENTO IS NOT NULL"), 0);
}

TEST_F(HeadlessPrintTest, NothingInvoicedIsASilentAbort) {
  Exec("DELETE VESKA_VEN.ITEM_SAIDA_PRODUTO");
  const QString text = folder.path() + "/vazio.txt";
  Saida r = Host({kUlmarita, "--orders", "5003", "--out", text});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("Não há produtos para imprimir!"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("interrompida"), std::string::npos) << r.err;
  EXPECT_FALSE(QFile::exists(text));
  EXPECT_TRUE(r.out.empty());
}

// The document number, the language and the company are read as the orders are: a value that is
// not a whole number of its range stops the run with a message naming it, and nothing is stamped.
TEST_F(HeadlessPrintTest, DocumentLanguageAndCompanyAreReadWholeAndInRange) {
  struct Case {
    QStringList args;
    int exitCode;
    std::string says;
  } cases[] = {
      {{"--document", "abc"}, 1, "Número de documento inválido (de 1 em diante): abc"},
      {{"--document", "-5"}, 1, "Número de documento inválido (de 1 em diante): -5"},
      {{"--document", "0"}, 1, "Número de documento inválido (de 1 em diante): 0"},
      {{"--document", "12x"}, 1, "Número de documento inválido (de 1 em diante): 12x"},
      {{"--document", "99999999999"}, 1, "Número de documento inválido (de 1 em diante): 99999999999"},
      {{"--language", "4"}, 2, "Idioma inválido (1 português, 2 espanhol, 3 inglês): 4"},
      {{"--language", "pt"}, 2, "Idioma inválido (1 português, 2 espanhol, 3 inglês): pt"},
      {{"--company", "abc"}, 2, "Código de empresa inválido (de 1 a 99999): abc"},
      {{"--company", "-1"}, 2, "Código de empresa inválido (de 1 a 99999): -1"},
      {{"--company", "77"}, 1, "Empresa 77 não cadastrada."},
  };
  for (const Case& c : cases) {
    const QString text = folder.path() + "/recusado.txt";
    Saida r = Host(QStringList{kUlmarita, "--orders", "5001", "--out", text} + c.args);
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(r.exitCode, c.exitCode) << what << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
    EXPECT_FALSE(QFile::exists(text)) << what;
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_DOCUMENTO IS NOT NULL"), 0);
  // The company the host works in is one of the database's, and the second one prints too.
  Saida r = Host(
      {kUlmarita, "--orders", "5001", "--document", "77", "--company", "2", "--language", "3", "--out", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// An output that is no regular file is refused by name before the print stamps anything: a pipe
// no one reads (no wait for a reader) and a link (its target left as it was).
TEST_F(HeadlessPrintTest, OutputsThatAreNoRegularFilesAreRefusedBeforeThePrint) {
  const QString fila = folder.path() + "/fila.txt";
  ASSERT_EQ(::mkfifo(fila.toStdString().c_str(), 0600), 0);
  const QString alvo = folder.path() + "/alvo.pdf";
  {
    QFile f(alvo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("antes");
  }
  const QString link = folder.path() + "/link.pdf";
  ASSERT_TRUE(QFile::link(alvo, link));
  struct Case {
    QStringList args;
    std::string says;
  } cases[] = {
      {{"--out", fila}, "Não foi possível gravar o arquivo " + fila.toStdString() + ": é um pipe (FIFO)"},
      {{"--out", "-", "--pdf", link},
       "Não foi possível gravar o arquivo " + link.toStdString() + ": é um link simbólico"},
  };
  for (const Case& c : cases) {
    Saida r = Host(QStringList{kUlmarita, "--orders", "5001", "--document", "903"} + c.args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  QFile f(alvo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "antes");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA WHERE NUMERO_DOCUMENTO IS NOT NULL"), 0);
}

TEST_F(HeadlessPrintTest, UnknownEntryPointFails) {
  Saida r = Host({"ex_impressao_inexistente", "--orders", "5001"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("ex_impressao_inexistente"), std::string::npos) << r.err;
}

}  // namespace
