// Endpoint passwords that earlier versions stored in clear in VESKA_MAT.INTEGRACAO_API.SENHA
// leave the database file when it is opened: moved to the endpoints' owner-only setting file (or
// cleared when that file holds the endpoint already), with a notice that never shows them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "db/Session.h"
#include "erp/EndpointPasswords.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"

namespace {

class StoredEndpointPasswords : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kb-endpoints-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    database = folder + "/erp.db";
    erp::DemoDatabase::CreateEmpty(database, {"papel-de-teste", ""});
    passwords = folder + "/config/kolbrite/endpoint-passwords";
    ::setenv("KOLBRITE_ENDPOINT_PASSWORDS_FILE", passwords.c_str(), 1);
    auto s = erp::OpenSession(database, "SYSTEM");
    // As an earlier version left them: passwords in the endpoints' rows.
    for (const char* values :
         {"1, 'KolbriteWebhooks', 'http://127.0.0.1:1', 'kolbrite', ' s3nha-do-webhook '",
          "2, 'PROTHEUS', 'http://127.0.0.1:2', 'erp', 'senha-antiga-do-erp'",
          "3, 'SEM_SENHA', NULL, NULL, NULL"})
      s->Execute(std::string("INSERT INTO VESKA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, "
                             "SENHA) VALUES (") +
                 values + ")");
  }
  void TearDown() override {
    ::unsetenv("KOLBRITE_ENDPOINT_PASSWORDS_FILE");
    std::filesystem::remove_all(folder);
  }
  // Opens the database as every program does, and returns what it said on standard error.
  std::string Open() {
    testing::internal::CaptureStderr();
    erp::OpenSession(database, "OPERADOR");
    return testing::internal::GetCapturedStderr();
  }
  // The stored passwords, read on a bare connection (one that moves nothing).
  std::string Stored() {
    auto s = db::Session::Open(database);
    auto st =
        s->Prepare("SELECT IFNULL(SENHA, '-') FROM \"VESKA_MAT.INTEGRACAO_API\" ORDER BY ID_INTEGRACAO_API");
    std::string out;
    while (st->Step()) out += st->Column(0).AsString() + ";";
    return out;
  }
  static std::string Read(const std::string& f) {
    std::ifstream in(f);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static mode_t Mode(const std::string& f) {
    struct stat st {};
    return ::stat(f.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
  }

  std::string folder, database, passwords;
};

TEST_F(StoredEndpointPasswords, MoveToTheSettingFileWhenTheDatabaseIsOpened) {
  std::filesystem::create_directories(std::filesystem::path(passwords).parent_path());
  std::ofstream(passwords) << "protheus = senha-nova-do-erp";  // no line break at its end
  ::chmod(passwords.c_str(), 0600);

  const std::string said = Open();
  EXPECT_EQ(Read(passwords), "protheus = senha-nova-do-erp\nKolbriteWebhooks=s3nha-do-webhook\n");
  EXPECT_EQ(Mode(passwords), 0600u);
  EXPECT_EQ(Stored(), "-;-;-;");
  EXPECT_NE(said.find("kolbrite: The password of integration endpoint KolbriteWebhooks was kept in clear in "
                      "the database (VESKA_MAT.INTEGRACAO_API.SENHA); moved to " +
                      passwords + " and cleared from the database."),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("endpoint PROTHEUS was kept in clear in the database (VESKA_MAT.INTEGRACAO_API.SENHA); "
                      "cleared from the database, as " +
                      passwords + " holds this endpoint's password already."),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("SEM_SENHA"), std::string::npos) << said;
  EXPECT_EQ(said.find("s3nha"), std::string::npos) << "a notice never shows a password";
  EXPECT_EQ(said.find("senha-antiga"), std::string::npos) << "a notice never shows a password";

  // Done once: the next opening has nothing to say, and the file is as it was.
  EXPECT_EQ(Open(), "");
  EXPECT_EQ(Read(passwords), "protheus = senha-nova-do-erp\nKolbriteWebhooks=s3nha-do-webhook\n");
}

TEST_F(StoredEndpointPasswords, AMissingSettingFileIsMadeOwnerOnly) {
  const std::string said = Open();
  EXPECT_EQ(Read(passwords), "KolbriteWebhooks=s3nha-do-webhook\nPROTHEUS=senha-antiga-do-erp\n");
  EXPECT_EQ(Mode(passwords), 0600u);
  EXPECT_EQ(Mode(std::filesystem::path(passwords).parent_path().string()), 0700u);
  EXPECT_EQ(Stored(), "-;-;-;");
  EXPECT_NE(said.find("endpoint PROTHEUS was kept in clear"), std::string::npos) << said;
}

// A file that others may read is no place for a password (the integration client refuses it):
// the passwords stay in the database until it is protected, and the notice says why.
TEST_F(StoredEndpointPasswords, StayWhenTheSettingFileIsNotProtected) {
  std::filesystem::create_directories(std::filesystem::path(passwords).parent_path());
  std::ofstream(passwords) << "OUTRO=x\n";
  ::chmod(passwords.c_str(), 0644);
  const std::string said = Open();
  EXPECT_EQ(Read(passwords), "OUTRO=x\n");
  EXPECT_EQ(Stored(), " s3nha-do-webhook ;senha-antiga-do-erp;-;");
  EXPECT_NE(said.find("endpoint KolbriteWebhooks was kept in clear in the database "
                      "(VESKA_MAT.INTEGRACAO_API.SENHA); it stays there: the endpoints' password file " +
                      passwords + " can be read by other users."),
            std::string::npos)
      << said;

  ::chmod(passwords.c_str(), 0600);
  Open();
  EXPECT_EQ(Read(passwords), "OUTRO=x\nKolbriteWebhooks=s3nha-do-webhook\nPROTHEUS=senha-antiga-do-erp\n");
  EXPECT_EQ(Stored(), "-;-;-;");
}

}  // namespace
