// Schema files, versioning, users and the demo file.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ErpTestSupport.h"
#include "db/TDatabase.h"
#include "erp/Schema.h"
#include "erp/Users.h"

using namespace erp::test;
using Rows_t = std::vector<std::vector<std::string>>;

namespace {

class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("kb_erp_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  static inline int counter_ = 0;
};

TEST(Schema, SplitScriptKeepsBlocksAndStringsWhole) {
  auto parts = erp::SplitScript(
      "-- a comment; with a semicolon\n"
      "CREATE TABLE A (X VARCHAR2(10) DEFAULT 'a;b');\n"
      "INSERT INTO A VALUES ('it''s; fine') ;\n"
      "CREATE OR REPLACE TRIGGER T BEFORE INSERT ON A FOR EACH ROW\n"
      "BEGIN\n  :NEW.X := 'y';\nEND;\n/\n"
      "/* tail */ DELETE A;");
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "CREATE TABLE A (X VARCHAR2(10) DEFAULT 'a;b')");
  EXPECT_EQ(parts[1], "INSERT INTO A VALUES ('it''s; fine')");
  EXPECT_EQ(parts[2],
            "CREATE OR REPLACE TRIGGER T BEFORE INSERT ON A FOR EACH ROW\nBEGIN\n  :NEW.X := 'y';\nEND;");
  EXPECT_EQ(parts[3], "DELETE A");
}

TEST(Schema, FilesAreOrderedByNumberAcrossSchemas) {
  auto files = erp::SchemaFiles();
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files.front().name, "sys/0010_users_roles.sql");
  for (size_t i = 1; i < files.size(); ++i) {
    auto num = [](const std::string& n) { return std::atoi(n.c_str() + n.rfind('/') + 1); };
    EXPECT_LE(num(files[i - 1].name), num(files[i].name)) << files[i].name;
  }
}

TEST(Schema, UpgradeOfAnOlderFileAppliesOnlyWhatItLacks) {
  TempDir dir;
  std::string path = dir.File("erp.db");
  erp::DemoOptions options{"senha-do-papel", "senha-demo"};
  erp::DemoDatabase::CreateEmpty(path, options);
  EXPECT_EQ(erp::DemoDatabase::Upgrade(path), 0);
  {
    // The file as an older release left it: without the batch table.
    auto s = erp::OpenSession(path, "SYSTEM");
    s->Execute("DROP TABLE VESKA_PCP.LOTE_ENTRADA");
    s->Execute("DELETE FROM KB_SCHEMA_FILE WHERE NAME = 'veska_pcp/0500_lote_entrada.sql'");
    s->Execute("INSERT INTO VESKA.CONFIG_VESKA (ID_CONFIG) SELECT 2 FROM DUAL WHERE 1 = 0");
  }
  EXPECT_EQ(erp::DemoDatabase::Upgrade(path), 1);
  auto s = erp::OpenSession(path, "SYSTEM");
  EXPECT_EQ(One(*s, "SELECT COUNT(*) FROM VESKA_PCP.LOTE_ENTRADA").AsInteger(), 0);
  EXPECT_EQ(erp::AppliedSchemaFiles(*s).size(), erp::SchemaFiles().size());
  EXPECT_EQ(One(*s, "SELECT COUNT(*) FROM VESKA.CONFIG_VESKA").AsInteger(), 1);
}

// The up-to-date check reads the record alone: every embedded file recorded (others besides them
// do not matter), and a file without the record table is not up to date and gets none.
TEST(Schema, UpToDateWhenEveryEmbeddedFileIsRecorded) {
  TempDir dir;
  std::string path = dir.File("erp.db");
  erp::DemoDatabase::CreateEmpty(path, erp::DemoOptions{"senha-do-papel", "senha-demo"});
  auto s = erp::OpenSession(path, "SYSTEM");
  EXPECT_TRUE(erp::SchemaUpToDate(*s));
  const auto names = erp::EmbeddedSchemaFileNames();
  ASSERT_EQ(names.size(), erp::EmbeddedSchemaFiles().size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], erp::EmbeddedSchemaFiles()[i].name);
  // A record of a file this build does not have, sorting before, among and after the others.
  for (const char* extra : {"0000_before.sql", "veska/0115_between.sql", "zzzz/9999_after.sql"})
    s->ExecuteRaw(std::string("INSERT INTO KB_SCHEMA_FILE (NAME) VALUES ('") + extra + "')");
  EXPECT_TRUE(erp::SchemaUpToDate(*s));
  // The first, one in the middle and the last embedded file missing in turn.
  for (const size_t i : {size_t{0}, names.size() / 2, names.size() - 1}) {
    const std::string name = names[i];
    s->ExecuteRaw("DELETE FROM KB_SCHEMA_FILE WHERE NAME = '" + name + "'");
    EXPECT_FALSE(erp::SchemaUpToDate(*s)) << name;
    s->ExecuteRaw("INSERT INTO KB_SCHEMA_FILE (NAME) VALUES ('" + name + "')");
    EXPECT_TRUE(erp::SchemaUpToDate(*s)) << name;
  }
  s->ExecuteRaw("DROP TABLE KB_SCHEMA_FILE");
  EXPECT_FALSE(erp::SchemaUpToDate(*s));
  EXPECT_EQ(One(*s, "SELECT COUNT(*) FROM SQLITE_MASTER WHERE NAME = 'KB_SCHEMA_FILE'").AsInteger(), 0);
}

// An older release kept running totals of a reception's items in a table of the stand-in, kept by
// triggers of the item table; an upgraded file has neither, and its items stay as they were.
TEST(Schema, UpgradeDropsTheRunningTotalsOfTheItemsAndTheirTriggers) {
  erp::TestDatabase t;
  db::Session& s = t.Session();
  s.ExecuteRaw(
      "CREATE TABLE \"VESKA_VEN.TOTAL_ITEM_RECEPCAO\" (ID_RECEPCAO_PRODUTO NUMBER NOT NULL, CAIXAS NUMBER);"
      "CREATE TRIGGER \"VESKA_VEN.TRG_TOTAL_ITEM_RECEPCAO_INS\" AFTER INSERT ON "
      "\"VESKA_VEN.ITEM_RECEPCAO_PRODUTO\" "
      "BEGIN INSERT INTO \"VESKA_VEN.TOTAL_ITEM_RECEPCAO\" VALUES (NEW.ID_RECEPCAO_PRODUTO, 1); END;"
      "CREATE TRIGGER \"VESKA_VEN.TRG_TOTAL_ITEM_RECEPCAO_DEL\" AFTER DELETE ON "
      "\"VESKA_VEN.ITEM_RECEPCAO_PRODUTO\" "
      "BEGIN DELETE FROM \"VESKA_VEN.TOTAL_ITEM_RECEPCAO\"; END;");
  s.Execute(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "NUMERO_CAIXA) "
      "VALUES (1, 1, '00000001')");
  s.Execute(
      "DELETE FROM KB_SCHEMA_FILE WHERE NAME = 'veska_ven/2830_total_item_recepcao_removida.sqlite.sql'");
  EXPECT_EQ(erp::ApplySchema(s), 1);
  EXPECT_EQ(
      One(s, "SELECT COUNT(*) FROM SQLITE_MASTER WHERE UPPER(NAME) LIKE '%TOTAL_ITEM_RECEPCAO%'").AsInteger(),
      0);
  EXPECT_EQ(One(s, "SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO").AsInteger(), 1);
  s.Execute(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
      "NUMERO_CAIXA) "
      "VALUES (2, 1, '00000002')");
  s.Execute("DELETE FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO WHERE ID_ITEM_RECEPCAO_PRODUTO = 1");
  EXPECT_EQ(One(s, "SELECT COUNT(*) FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO").AsInteger(), 1);
}

TEST(Schema, DemoFileHasAPlant) {
  TempDir dir;
  std::string path = dir.File("demo.db");
  erp::DemoDatabase::Create(path, {"senha-do-papel", "senha-demo"});
  EXPECT_THROW(erp::DemoDatabase::Create(path), db::EDatabaseError);
  auto s = erp::Logon(path, "operador", "senha-demo");
  EXPECT_EQ(One(*s, "SELECT USER FROM DUAL"), db::Variant("OPERADOR"));
  EXPECT_EQ(Rows(*s, "SELECT CODIGO_EMPRESA, SIF FROM VESKA_FIS.EMPRESA ORDER BY 1"),
            (Rows_t{{"1", "2817"}, {"2", "4410"}}));
  EXPECT_GE(One(*s, "SELECT COUNT(*) FROM ALL_USERS WHERE USERNAME IN ('VESKA', 'SUPERVISOR')").AsInteger(),
            2);
  EXPECT_EQ(Rows(*s, "SELECT CALCULO_FATURAMENTO FROM VESKA.CONFIG_VESKA"), (Rows_t{{"METODO_C"}}));
  s->Execute("SET ROLE VESKA_USER IDENTIFIED BY \"senha-do-papel\"");
  EXPECT_EQ(erp::EnabledRole(*s), "VESKA_USER");
}

// A station numbers a new box by the box sequence's next value (eight digits) and its company's
// code: in the demo, with boxes already numbered that way (the closed transfer's 00012345001), the
// next numbers go on past every box the file holds, for both companies, however many are drawn.
TEST(Schema, DemoBoxNumbersGoOnPastTheDemosBoxes) {
  TempDir dir;
  std::string path = dir.File("demo.db");
  erp::DemoDatabase::Create(path, {"senha-do-papel", "senha-demo"});
  auto s = erp::OpenSession(path, "SYSTEM");
  std::set<std::string> demo;
  for (const auto& row : Rows(*s,
                              "SELECT NUMERO_CAIXA FROM VESKA_PCP.LOTE_ENTRADA UNION "
                              "SELECT NUMERO_CAIXA FROM VESKA_VEN.ITEM_RECEPCAO_PRODUTO"))
    demo.insert(row[0]);
  ASSERT_TRUE(demo.count("00012345001"));
  for (int i = 0; i < 3; ++i) {
    const long long next = One(*s, "SELECT VESKA_PCP.SQ_NUMERO_CAIXA.NEXTVAL FROM DUAL").AsInteger();
    for (const char* company : {"001", "002"}) {
      char number[32];
      std::snprintf(number, sizeof number, "%011lld", std::stoll(std::to_string(next) + company));
      EXPECT_FALSE(demo.count(number)) << number << " is a demo box";
    }
    for (const std::string& box : demo) {
      if ((box.size() == 8 || box.size() == 11) && box.find_first_not_of("0123456789") == std::string::npos) {
        EXPECT_LT(std::stoll(box.substr(0, 8)), next) << "the sequence is behind the demo's box " << box;
      }
    }
  }
}

// The demo's receptions of a supplier's invoice carry its key, so the divergence report compares
// the invoice with what was received: the open purchase (13) by invoice 31877 of supplier 2002.
TEST(Schema, DemoReceptionsCarryTheirInvoiceKeys) {
  TempDir dir;
  std::string path = dir.File("demo.db");
  erp::DemoDatabase::Create(path, {"senha-do-papel", "senha-demo"});
  auto s = erp::OpenSession(path, "SYSTEM");
  EXPECT_EQ(Rows(*s,
                 "SELECT TIPO_RECEPCAO, NUMERO_NOTA_ENTRADA, SEQUENCIAL_NOTA_ENTRADA FROM "
                 "VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = 13"),
            (Rows_t{{"C", "31877", "9001"}}));
  // Two boxes weighed in (61.8 kg of picanha) show against the invoice.
  for (int i = 1; i <= 2; ++i)
    s->Execute(
        "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "SEQUENCIAL_PRODUTO, NUMERO_CAIXA, PESO, QUANTIDADE) VALUES (:id, 13, 103, :caixa, 30.9, 1)",
        {{"id", 990000 + i}, {"caixa", "0099000" + std::to_string(i)}});
  EXPECT_EQ(Rows(*s,
                 "SELECT NOTA_ENTRADA, CODIGO_MATERIAL, QTDE_RECEPCAO, PESO_RECEPCAO FROM "
                 "TABLE(VESKA_VEN.PKG_RECEPCAO_PRODUTO.PPL_DIVERGENCIA_RECEPCAO(1, 13, NULL, NULL))"),
            (Rows_t{{"31877", "103", "2", "61,8"}}));
}

TEST(Users, PasswordsAreHashedAndChecked) {
  erp::TestDatabase db;
  db::Session& s = db.Session();
  erp::CreateUser(s, "Conferente", "abc123");
  std::string stored = One(s, "SELECT PASSWORD_HASH FROM KB_USERS WHERE USERNAME = 'CONFERENTE'").AsString();
  EXPECT_EQ(stored.find("abc123"), std::string::npos);
  EXPECT_TRUE(erp::CheckPassword(s, "conferente", "abc123"));
  EXPECT_FALSE(erp::CheckPassword(s, "conferente", "ABC123"));
  EXPECT_FALSE(erp::CheckPassword(s, "ninguem", ""));
  EXPECT_TRUE(erp::CheckPassword(s, "OPERADOR", erp::TestDatabase::UserPassword()));
  EXPECT_EQ(Rows(s, "SELECT USERNAME FROM ALL_USERS ORDER BY USERNAME"),
            (Rows_t{{"CONFERENTE"}, {"OPERADOR"}}));
  EXPECT_THROW(erp::SetRole(s, "OUTRO_PAPEL IDENTIFIED BY x"), db::EDatabaseError);
  EXPECT_EQ(erp::EnabledRole(s), "");
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

std::string StoredHash(db::Session& s, const std::string& user) {
  return One(s, "SELECT PASSWORD_HASH FROM KB_USERS WHERE USERNAME = '" + user + "'").AsString();
}

TEST(Users, NewHashesTakeSixHundredThousandIterationsUnlessASettingLowersThem) {
  struct Case {
    const char* setting;
    const char* prefix;
  } cases[] = {{nullptr, "pbkdf2-sha256$600000$"},
               {"", "pbkdf2-sha256$600000$"},
               {"abc", "pbkdf2-sha256$600000$"},
               {"-5", "pbkdf2-sha256$600000$"},
               {"2000", "pbkdf2-sha256$2000$"}};
  // A hash is checked by the count it carries, whatever the setting: each count's first hash is
  // checked once (600,000 iterations take a second under the sanitizers).
  std::set<std::string> checked;
  for (const Case& c : cases) {
    ScopedEnv env("KOLBRITE_PASSWORD_ITERATIONS", c.setting);
    std::string h = erp::HashPassword("s3nha");
    EXPECT_EQ(h.rfind(c.prefix, 0), 0u) << (c.setting ? c.setting : "(unset)") << ": " << h;
    if (!checked.insert(c.prefix).second) continue;
    EXPECT_TRUE(erp::VerifyPassword("s3nha", h));
    EXPECT_FALSE(erp::VerifyPassword("s3nhA", h));
  }
  EXPECT_EQ(checked.size(), 2u);
}

TEST(Users, LogonHashesAnOlderPasswordAgainWithTheIterationsConfiguredNow) {
  TempDir dir;
  std::string path = dir.File("erp.db");
  {
    ScopedEnv env("KOLBRITE_PASSWORD_ITERATIONS", "1000");
    erp::DemoDatabase::Create(path, {"papel", "certa"});
  }
  ScopedEnv env("KOLBRITE_PASSWORD_ITERATIONS", "3000");
  auto s = erp::OpenSession(path, "SYSTEM");
  std::string before = StoredHash(*s, "SUPERVISOR");
  ASSERT_EQ(before.rfind("pbkdf2-sha256$1000$", 0), 0u) << before;

  EXPECT_THROW(erp::Logon(path, "SUPERVISOR", "errada"), db::EDatabaseError);
  EXPECT_EQ(StoredHash(*s, "SUPERVISOR"), before) << "a failed logon changed the hash";

  erp::Logon(path, "supervisor", "certa");
  std::string after = StoredHash(*s, "SUPERVISOR");
  EXPECT_EQ(after.rfind("pbkdf2-sha256$3000$", 0), 0u) << after;
  EXPECT_TRUE(erp::VerifyPassword("certa", after));
  erp::Logon(path, "SUPERVISOR", "certa");
  EXPECT_EQ(StoredHash(*s, "SUPERVISOR"), after) << "a current hash is kept";
}

TEST(Users, LogonRefusesAWrongPassword) {
  TempDir dir;
  std::string path = dir.File("erp.db");
  erp::DemoDatabase::Create(path, {"papel", "certa"});
  try {
    erp::Logon(path, "SUPERVISOR", "errada");
    FAIL() << "logon accepted";
  } catch (const db::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "ORA-01017: invalid username/password; logon denied");
  }
}

}  // namespace

namespace {

TEST(Users, DatabaseComponentsLogOnToAFileTestDatabase) {
  TempDir dir;
  erp::TestDatabase db("OPERADOR", dir.File("erp.db"));
  db->Execute("INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Planta')");
  EXPECT_EQ(One(db.Session(), "SELECT VESKA_MAT.SQ_INTEGRACAO_LOG.NEXTVAL FROM DUAL").AsInteger(), 1);
  erp::InstallSessionFactory();
  db::TDatabase component("Conexao");
  component.Params.SetValues("SERVER NAME", db.Path());
  component.Params.SetValues("USER NAME", "operador");
  component.Params.SetValues("PASSWORD", "errada");
  EXPECT_THROW(component.Open(), db::EDatabaseError);
  component.Params.SetValues("PASSWORD", erp::TestDatabase::UserPassword());
  component.Open();
  db::Session& own = component.GetSession();
  EXPECT_EQ(One(own, "SELECT USER || '/' || RAZAO_SOCIAL FROM VESKA_FIS.EMPRESA"),
            db::Variant("OPERADOR/Planta"));
  // Both sessions draw from the one sequence of the file.
  EXPECT_EQ(One(own, "SELECT VESKA_MAT.SQ_INTEGRACAO_LOG.NEXTVAL FROM DUAL").AsInteger(), 2);
  component.Close();
  db::TDatabase::SetSessionFactory(nullptr);
}

}  // namespace

namespace {

// The role password is given one way, the owner-only file the library reads too: an environment
// variable with a password is not read.
TEST(Users, ConfiguredRolePasswordIsKeptPrivateAndStable) {
  TempDir dir;
  std::string oldXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  bool hadXdg = std::getenv("XDG_CONFIG_HOME") != nullptr;
  ::unsetenv("KOLBRITE_ROLE_PASSWORD_FILE");
  ::setenv("KOLBRITE_ROLE_PASSWORD", "da-variavel", 1);
  ::setenv("XDG_CONFIG_HOME", dir.File("cfg").c_str(), 1);
  std::string first = erp::ConfiguredRolePassword();
  EXPECT_GE(first.size(), 16u);
  EXPECT_NE(first, "da-variavel");
  EXPECT_EQ(erp::ConfiguredRolePassword(), first);
  auto perms = std::filesystem::status(dir.File("cfg/kolbrite/role-password")).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  // A file of its own, named as the library's is.
  const std::string arquivo = dir.File("papel");
  { std::ofstream(arquivo) << "da-implantacao\r\n"; }
  ::chmod(arquivo.c_str(), 0600);
  ::setenv("KOLBRITE_ROLE_PASSWORD_FILE", arquivo.c_str(), 1);
  EXPECT_EQ(erp::ConfiguredRolePassword(), "da-implantacao");
  ::chmod(arquivo.c_str(), 0644);
  EXPECT_THROW(erp::ConfiguredRolePassword(), db::EDatabaseError) << "others may read it";
  ::unsetenv("KOLBRITE_ROLE_PASSWORD_FILE");
  ::unsetenv("KOLBRITE_ROLE_PASSWORD");
  if (hadXdg)
    ::setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

namespace {

TEST(Schema, UpgradeAfterAFailedAttemptGoesPastSequencesAlreadyDrawn) {
  TempDir dir;
  std::string path = dir.File("erp.db");
  erp::DemoDatabase::CreateEmpty(path, {"papel", ""});
  {
    // As if the last attempt at the log file had failed after its sequence was created.
    auto s = erp::OpenSession(path, "SYSTEM");
    s->Execute("DROP TABLE VESKA.LOG_LEITURA_ETIQUETA");
    s->Execute("DELETE FROM KB_SCHEMA_FILE WHERE NAME = 'veska/0150_log_leitura_etiqueta.sql'");
    EXPECT_EQ(One(*s, "SELECT VESKA.SQ_LOG_LEITURA_ETIQUETA.NEXTVAL FROM DUAL").AsInteger(), 1);
  }
  EXPECT_EQ(erp::DemoDatabase::Upgrade(path), 1);
  auto s = erp::OpenSession(path, "SYSTEM");
  EXPECT_EQ(One(*s, "SELECT COUNT(*) FROM VESKA.LOG_LEITURA_ETIQUETA").AsInteger(), 0);
  // Past the value drawn (and the block the closed session had reserved with it).
  EXPECT_GT(One(*s, "SELECT VESKA.SQ_LOG_LEITURA_ETIQUETA.NEXTVAL FROM DUAL").AsInteger(), 1);
}

}  // namespace

namespace {

TEST(Schema, FilesDescribingOneTableAddTheColumnsItLacks) {
  TempDir dir;
  erp::DemoDatabase::CreateEmpty(dir.File("erp.db"), {"papel", ""});
  auto s = erp::OpenSession(dir.File("erp.db"), "SYSTEM");
  const std::vector<erp::SchemaFile> files = {
      {"veska_pcp/9000_a.sql",
       "CREATE TABLE VESKA_PCP.TESTE_JUNCAO (ID NUMBER(12) NOT NULL PRIMARY KEY, NOME VARCHAR2(30));\n"
       "CREATE SEQUENCE VESKA_PCP.SQ_TESTE_JUNCAO;\n"
       "CREATE INDEX VESKA_PCP.IX_TESTE_JUNCAO ON VESKA_PCP.TESTE_JUNCAO (NOME);\n"
       "ALTER TABLE VESKA_PCP.TESTE_JUNCAO ADD PESO NUMBER(15,3);\n"},
      {"veska_pcp/9001_b.sql",
       "CREATE TABLE VESKA_PCP.TESTE_JUNCAO (ID NUMBER(12) NOT NULL PRIMARY KEY, DATA DATE,\n"
       "  ATIVO NUMBER(1) DEFAULT 1);\n"
       "CREATE SEQUENCE VESKA_PCP.SQ_TESTE_JUNCAO;\n"
       "CREATE INDEX VESKA_PCP.IX_TESTE_JUNCAO ON VESKA_PCP.TESTE_JUNCAO (NOME);\n"
       "ALTER TABLE VESKA_PCP.TESTE_JUNCAO ADD PESO NUMBER(15,3);\n"
       "INSERT INTO VESKA_PCP.TESTE_JUNCAO (ID, NOME, DATA, PESO) VALUES (1, 'a', SYSDATE, 3);\n"},
  };
  EXPECT_EQ(erp::ApplySchema(*s, files), 2);
  EXPECT_EQ(One(*s, "SELECT NOME || '/' || ATIVO || '/' || PESO FROM VESKA_PCP.TESTE_JUNCAO").AsString(),
            "a/1/3");
  // Outside the schema files a second CREATE or ADD is still the error it is.
  EXPECT_THROW(s->Execute("ALTER TABLE VESKA_PCP.TESTE_JUNCAO ADD PESO NUMBER(15,3)"), db::EDatabaseError);
  try {
    s->Execute("ALTER TABLE VESKA_PCP.TESTE_JUNCAO ADD NOME VARCHAR2(30)");
  } catch (const db::EDatabaseError& e) {
    EXPECT_EQ(e.Message().substr(0, 9), "ORA-01430");
  }
  EXPECT_THROW(s->Execute("CREATE TABLE VESKA_PCP.TESTE_JUNCAO (X NUMBER)"), db::EDatabaseError);
}

}  // namespace
