// The library's life cycle on a stand-in ERP: load, DBSync with the session rows, the
// reception entry point's clock check, LibExit; and the plug-in loaded as a shared library.
#include <dlfcn.h>

#include <gtest/gtest.h>
#include <QLibrary>
#include <QPointer>
#include <QTemporaryDir>

#include "base/C_PesquisaGlobal2.h"
#include "base/C_PesquisaGlobal5.h"
#include "base/U_Datamodule_Library.h"
#include "base/U_Erro.h"
#include "base/U_VESKA.h"
#include "db/Session.h"
#include "db/TQuery.h"
#include "db/oracle/Functions.h"
#include "erp/TestDatabase.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/core/SysUtils.h"
#include "host/Library.h"
#include "support/TestPaths.h"

namespace {

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { kb::LibraryLoad(folder.path().toStdString()); }
  void TearDown() override {
    kb::LibraryExit();
    forms::SetClock(nullptr);
    db::oracle::SetServerClock(nullptr);
  }
  void AddSessionRow(const std::string& name, const std::string& value, int order) {
    erp->Execute("insert into veska.veska_session (name, c_value, n_value) values (:n, :c, :o)",
                 {{"n", name}, {"c", value}, {"o", order}});
  }
  int SessionRows() {
    auto st = erp->Prepare("select count(*) from veska.veska_session where name like '*BDE*%'");
    st->Step();
    return static_cast<int>(st->Column(0).AsInteger());
  }
  std::vector<std::string> Params() { return DataModule_Library->Database1.Params.Lines(); }

  QTemporaryDir folder;
  erp::TestDatabase erp;
};

TEST_F(LibraryTest, LoadCreatesTheObjectsInOrderAndSetsTheShortDateFormat) {
  EXPECT_TRUE(kb::LibraryLoaded());
  ASSERT_NE(DataModule_Library, nullptr);
  EXPECT_EQ(DataModule_Library->Database1.DatabaseName(), "Data_Base");
  EXPECT_EQ(forms::FormatSettings().ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(kb::LibraryObjectNames().back(), "TDataModule_Library");
  kb::LibraryExit();
  EXPECT_EQ(DataModule_Library, nullptr);
}

// The windows are made on the first use of their names, owned by the application object, and
// freed by LibExit; after it their names give nothing.
TEST_F(LibraryTest, WindowsAreMadeOnFirstUseAndFreedByLibExit) {
  EXPECT_EQ(F_PesquisaGlobal5.Existing(), nullptr);
  EXPECT_EQ(F_Erro.Existing(), nullptr);
  kb::DBSync(&erp.Session());
  EXPECT_EQ(F_Erro.Existing(), nullptr);
  EXPECT_EQ(F_PesquisaGlobal5->objectName(), "F_PesquisaGlobal5");
  TF_PesquisaGlobal5* made = F_PesquisaGlobal5.Existing();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(F_PesquisaGlobal5.Get(), made);
  EXPECT_EQ(made->parent(), forms::Application::Instance().Owner());
  EXPECT_FALSE(made->isVisible());
  EXPECT_EQ(F_PesquisaGlobal2.Existing(), nullptr);
  QPointer<QObject> watch(made);
  kb::LibraryExit();
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(F_PesquisaGlobal5.Get(), nullptr);
  EXPECT_EQ(F_Erro.Get(), nullptr);
  kb::LibraryLoad(folder.path().toStdString());
}

TEST_F(LibraryTest, DBSyncReadsTheSessionRowsInOrderAndDeletesThem) {
  AddSessionRow("*BDE*DEFAULT COMPANY", "5", 2);
  AddSessionRow("*BDE*LANGUAGE", "2", 1);
  AddSessionRow("*BDE*A*BDE*B", "x", 3);
  AddSessionRow("OTHER", "kept", 4);
  kb::DBSync(&erp.Session());
  EXPECT_EQ(Params(), (std::vector<std::string>{"LANGUAGE=2", "DEFAULT COMPANY=5", "AB=x"}));
  EXPECT_EQ(DataModule_Library->ActiveLanguage(), 2);
  EXPECT_EQ(SessionRows(), 0);
  EXPECT_EQ(DataModule_Library->Database1.Handle(), &erp.Session());
  // Queries on "data_base" in any letter case run on the host's session.
  db::TQuery q;
  q.DatabaseName = "data_BASE";
  q.SQL.Add("select name from veska.veska_session");
  q.Open();
  EXPECT_EQ(q.FieldByName("NAME").AsString(), "OTHER");

  // A second DBSync finds no rows: empty parameters, Portuguese.
  q.Close();
  kb::DBSync(&erp.Session());
  EXPECT_TRUE(Params().empty());
  EXPECT_EQ(DataModule_Library->ActiveLanguage(), 1);
}

TEST_F(LibraryTest, LanguageThatIsNotANumberSelectsPortuguese) {
  struct Case {
    std::string value;
    int language;
  } cases[] = {{"3", 3}, {"x", 1}, {"", 1}, {"2,5", 1}};
  for (const auto& c : cases) {
    AddSessionRow("*BDE*LANGUAGE", c.value, 1);
    kb::DBSync(&erp.Session());
    EXPECT_EQ(DataModule_Library->ActiveLanguage(), c.language) << c.value;
  }
}

TEST_F(LibraryTest, AdoptingTheHostsHandleRunsNoAfterConnectStep) {
  erp->Execute("BEGIN VESKA.PKG_VESKA.SET_EMPRESA(7); END;");
  AddSessionRow("*BDE*DEFAULT COMPANY", "5", 1);
  kb::DBSync(&erp.Session());
  EXPECT_EQ(EmpresaAtual(), 7);
}

class FakeReception : public kb::ReceptionWindow {
 public:
  static inline int shownModal = 0, shownModeless = 0, freed = 0;
  ~FakeReception() override { ++freed; }
  void ShowModal() override { ++shownModal; }
  void Show() override { ++shownModeless; }
};

TEST_F(LibraryTest, ReceptionClockCheck) {
  kb::DBSync(&erp.Session());
  kb::SetReceptionWindowFactory([] { return new FakeReception; });
  const double local = forms::EncodeDate(2026, 12, 15) + 0.5;
  forms::SetClock([local] { return local; });
  struct Case {
    double offset;
    bool modal;
    bool warned;
  } cases[] = {{0.125, true, false}, {-0.125, true, false}, {0.126, true, true},
               {-0.126, true, true}, {1.0, false, false},   {0.0, true, false}};
  for (const auto& c : cases) {
    FakeReception::shownModal = FakeReception::shownModeless = FakeReception::freed = 0;
    db::oracle::SetServerClock([&] { return local + c.offset; });
    forms::ScriptedDialogPresenter dialogs([](const std::string& m) { ADD_FAILURE() << m; });
    if (c.warned) {
      forms::ScriptedDialogPresenter::Expectation e;
      e.kind = forms::DialogKind::MessageBox;
      e.text = "Data/hora do servidor é muito diferente do computador local.";
      e.caption = ".:: Advertência ::.";
      e.answer = forms::IDOK;
      dialogs.Expect(e);
    }
    kb::Ex_F_Recepcao_Produto(c.modal);
    EXPECT_TRUE(dialogs.VerifyAllShown()) << c.offset;
    if (c.modal) {
      EXPECT_EQ(FakeReception::shownModal, c.warned ? 0 : 1) << c.offset;
      EXPECT_EQ(FakeReception::freed, 1) << c.offset;
    } else {
      EXPECT_EQ(FakeReception::shownModeless, 1);
      EXPECT_EQ(FakeReception::freed, 0);
    }
  }
  kb::SetReceptionWindowFactory(nullptr);
}

TEST(PluginTest, ExportsTheEntryPointsAndNothingOfTheSystem) {
  QLibrary plugin(QString(KB_BINARY_DIR) + "/bin/libkolbrite_plugin.so");
  ASSERT_TRUE(plugin.load()) << plugin.errorString().toStdString();
  EXPECT_NE(plugin.resolve("DBSync"), nullptr);
  EXPECT_NE(plugin.resolve("LibExit"), nullptr);
  EXPECT_NE(plugin.resolve("Ex_F_Recepcao_Produto"), nullptr);
  EXPECT_EQ(
      plugin.resolve(
          "_Z10BuscaCampoRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES6_S6_S6_RKN2db7VariantE"),
      nullptr);
  auto libExit = reinterpret_cast<void (*)()>(plugin.resolve("LibExit"));
  libExit();
  plugin.unload();
}

// What talks to the network loads Qt Network on first use, the exports their spreadsheet writer:
// the plug-in's load does neither.
TEST(PluginTest, LoadingItLoadsNoNetworkNorSpreadsheetLibrary) {
  QLibrary plugin(QString(KB_BINARY_DIR) + "/bin/libkolbrite_plugin.so");
  ASSERT_TRUE(plugin.load()) << plugin.errorString().toStdString();
  for (const char* library : {"libQt6Network.so.6", "libxlsxwriter.so.4"})
    EXPECT_EQ(dlopen(library, RTLD_LAZY | RTLD_NOLOAD), nullptr) << library;
  reinterpret_cast<void (*)()>(plugin.resolve("LibExit"))();
  plugin.unload();
}

// Printing loads Qt PrintSupport on the first printer or print dialog, a serial port Qt
// SerialPort (with libudev) when it opens, a PIX charge's slip the QR code encoder when it draws
// the code: the plug-in's load does none of them.
TEST(PluginTest, LoadingItLoadsNoPrintingSerialPortNorQrCodeLibrary) {
  QLibrary plugin(QString(KB_BINARY_DIR) + "/bin/libkolbrite_plugin.so");
  ASSERT_TRUE(plugin.load()) << plugin.errorString().toStdString();
  for (const char* library :
       {"libQt6PrintSupport.so.6", "libQt6SerialPort.so.6", "libudev.so.1", "libqrencode.so.4"})
    EXPECT_EQ(dlopen(library, RTLD_LAZY | RTLD_NOLOAD), nullptr) << library;
  reinterpret_cast<void (*)()>(plugin.resolve("LibExit"))();
  plugin.unload();
}

}  // namespace
