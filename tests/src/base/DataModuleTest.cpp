// The shared data module: its own connect runs the after-connect step (role, NLS, company);
// the role password comes from a file readable only by its owner and never reaches an error text.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <fstream>

#include "base/U_Datamodule_Library.h"
#include "base/U_VESKA.h"
#include "db/Session.h"
#include "dbcontrols/DBGrid.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Language.h"

namespace {

class DataModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    erp::InstallSessionFactory();
    database = dir.filePath("erp.db").toStdString();
    erp::DemoOptions options;
    options.rolePassword = "papel-de-teste";
    options.userPassword = "senha-de-teste";
    erp::DemoDatabase::Create(database, options);
    passwordFile = dir.filePath("role-password").toStdString();
    WritePasswordFile("papel-de-teste", 0600);
    setenv("KOLBRITE_ROLE_PASSWORD_FILE", passwordFile.c_str(), 1);
    module = std::make_unique<TDataModule_Library>(dir.path().toStdString());
    module->Database1.Params.SetText("SERVER NAME=" + database +
                                     "\nUSER NAME=OPERADOR\nPASSWORD=senha-de-teste");
  }
  void TearDown() override {
    module.reset();
    unsetenv("KOLBRITE_ROLE_PASSWORD_FILE");
    db::TDatabase::SetSessionFactory(nullptr);
  }
  void WritePasswordFile(const std::string& text, mode_t mode) {
    std::ofstream(passwordFile) << text << "\n";
    ::chmod(passwordFile.c_str(), mode);
  }

  QTemporaryDir dir;
  std::string database, passwordFile;
  std::unique_ptr<TDataModule_Library> module;
};

TEST_F(DataModuleTest, OwnConnectRunsTheAfterConnectStep) {
  struct Case {
    std::string company;
    int expected;
  } cases[] = {{"2", 2}, {"", 1}, {"x", 1}};
  for (const auto& c : cases) {
    module->Database1.Params.SetValues("DEFAULT COMPANY", c.company);
    module->Database1.Open();
    EXPECT_EQ(erp::EnabledRole(*module->Database1.Handle()), "VESKA_USER");
    EXPECT_EQ(EmpresaAtual(), c.expected) << c.company;
    module->Database1.Close();
  }
}

// The role's password goes to the server in double quotes: one that starts with a digit or holds
// signs and blanks enables the role too.
TEST_F(DataModuleTest, AnyRolePasswordEnablesTheRole) {
  for (const std::string senha : {"1papel", "papel-de-teste", "com espaço, vírgula e ;"}) {
    {
      auto s = erp::OpenSession(database, "OPERADOR");
      erp::SetRolePassword(*s, "VESKA_USER", senha);
    }
    WritePasswordFile(senha, 0600);
    module->Database1.Open();
    EXPECT_EQ(erp::EnabledRole(*module->Database1.Handle()), "VESKA_USER") << senha;
    module->Database1.Close();
  }
}

TEST_F(DataModuleTest, RolePasswordNeverShown) {
  WritePasswordFile("errada-123", 0600);
  try {
    module->Database1.Open();
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).find("errada-123"), std::string::npos) << e.what();
  }
  module->Database1.Close();
  WritePasswordFile("papel-de-teste", 0644);
  try {
    module->Database1.Open();
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("legível"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("papel-de-teste"), std::string::npos);
  }
}

TEST_F(DataModuleTest, LanguageAndLocalizerFile) {
  module->SetActiveLanguage(3);
  EXPECT_EQ(forms::LanguageDispatcher::Instance().ActiveLanguage(), 3);
  module->SetActiveLanguage(1);
  EXPECT_FALSE(module->LocalizerActive());  // no translation file in the host folder
  EXPECT_EQ(dbc::GridLocalizer::Instance().Text("NoDataToDisplay", "<Sem dados para exibir>"),
            "<Sem dados para exibir>");
}

// The host ships the grid pack's texts: the localizer loads the file, takes the language at
// index 1, and switches with the library's language.
TEST_F(DataModuleTest, TheGridTranslationFileIsLoadedAndFollowsTheLanguage) {
  QTemporaryDir host;
  std::ofstream(host.filePath("traducaodevexpress.ini").toStdString())
      << "[English]\nNoDataToDisplay=<No data to display>\n"
      << "[Portuguese (Brazil)]\nNoDataToDisplay=<Nenhum registro>\n"
      << "[Spanish]\nNoDataToDisplay=<Sin datos>\n";
  const dbc::GridLocalizer& localizer = dbc::GridLocalizer::Instance();
  module.reset();  // one data module at a time
  {
    TDataModule_Library withFile(host.path().toStdString());
    EXPECT_TRUE(withFile.LocalizerActive());
    EXPECT_TRUE(localizer.Active());
    EXPECT_EQ(localizer.Text("NoDataToDisplay", "?"), "<Nenhum registro>") << "index 1 of the file";
    const std::pair<int, const char*> cases[] = {
        {3, "<No data to display>"}, {2, "<Sin datos>"}, {1, "<Nenhum registro>"}};
    for (const auto& [language, text] : cases) {
      withFile.SetActiveLanguage(language);
      EXPECT_EQ(localizer.Text("NoDataToDisplay", "?"), text) << language;
    }
  }
  EXPECT_FALSE(localizer.Active()) << "freed with the module";
  EXPECT_EQ(localizer.Text("NoDataToDisplay", "?"), "?");
}

}  // namespace
