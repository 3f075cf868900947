#include "forms/core/IniFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "forms/core/Encoding.h"
#include "forms/core/Folders.h"

using namespace forms;

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    SetWorkingFolder(dir_.path().toStdString());
  }
  void TearDown() override { SetWorkingFolder(""); }
  std::string Path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
  std::string Contents(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void Put(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  QTemporaryDir dir_;
};

TEST_F(IniFileTest, ReadsWithWindowsSemantics) {
  Put("a.ini",
      "; comment\r\n"
      "orphan=1\r\n"
      "[Scale]\r\n"
      "  Port = /dev/ttyS0  \r\n"
      "BaudRate=9600\r\n"
      "Quoted=\"a b\"\r\n"
      "Empty=\r\n"
      "port=second\r\n"
      "[scale]\r\n"
      "Other=x\r\n"
      "[Reader]\r\n"
      "Path=C:\\work\\a=b\r\n");
  TIniFile ini(".\\a.ini");
  EXPECT_EQ(ini.ReadString("SCALE", "port", "d"), "/dev/ttyS0");  // first of duplicates
  EXPECT_EQ(ini.ReadInteger("Scale", "BaudRate", 0), 9600);
  EXPECT_EQ(ini.ReadString("Scale", "Quoted", ""), "\"a b\"");
  EXPECT_EQ(ini.ReadString("Scale", "Empty", "d"), "");
  EXPECT_EQ(ini.ReadString("Scale", "Other", "d"), "d");  // only the first section counts
  EXPECT_EQ(ini.ReadString("Reader", "Path", ""), "C:\\work\\a=b");
  EXPECT_EQ(ini.ReadString("Missing", "x", "def"), "def");
  EXPECT_EQ(ini.ReadString("", "orphan", "none"), "none");
  EXPECT_EQ(ini.ReadInteger("Reader", "Path", -1), -1);
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Scale", "Reader"}));
  EXPECT_EQ(ini.ReadSection("scale"), (std::vector<std::string>{"Port", "BaudRate", "Quoted", "Empty"}));
  EXPECT_TRUE(ini.SectionExists("READER"));
  EXPECT_TRUE(ini.ValueExists("reader", "PATH"));
  EXPECT_FALSE(ini.ValueExists("reader", "x"));
}

TEST_F(IniFileTest, WritesCreateTheFileAndKeepOtherLines) {
  TIniFile ini("PORTIMPRESSORA.INI");
  EXPECT_FALSE(FileExists("PORTIMPRESSORA.INI"));
  ini.WriteString("F_Recepcao_Produto_Detalhe", "PORTIMPRESSORA", "LPT2");
  EXPECT_EQ(Contents("PORTIMPRESSORA.INI"), "[F_Recepcao_Produto_Detalhe]\nPORTIMPRESSORA=LPT2\n");
  ini.WriteString("f_recepcao_produto_detalhe", "portimpressora", "\\\\srv\\zebra");
  ini.WriteInteger("Other", "N", 7);
  ini.WriteBool("F_Recepcao_Produto_Detalhe", "Ativo", true);
  EXPECT_EQ(Contents("PORTIMPRESSORA.INI"),
            "[F_Recepcao_Produto_Detalhe]\nPORTIMPRESSORA=\\\\srv\\zebra\nAtivo=1\n\n[Other]\nN=7\n");
  // A second object sees the first one's writes.
  TIniFile again(Path("PORTIMPRESSORA.INI"));
  EXPECT_TRUE(again.ReadBool("F_RECEPCAO_PRODUTO_DETALHE", "ATIVO", false));
  again.WriteFloat("Other", "F", 1.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Other", "F", 0), 1.5);
  ini.DeleteKey("Other", "N");
  ini.EraseSection("F_Recepcao_Produto_Detalhe");
  EXPECT_EQ(Contents("PORTIMPRESSORA.INI"), "[Other]\nF=1,5\n");
}

TEST_F(IniFileTest, WriteIntoAMissingFolderFails) {
  TIniFile ini("no/such/folder/x.ini");
  EXPECT_THROW(ini.WriteString("a", "b", "c"), EIniFileException);
  EXPECT_EQ(ini.ReadString("a", "b", "d"), "d");
}

TEST_F(IniFileTest, PortFileIsOneLineInWindows1252) {
  EXPECT_EQ(ReadPortFile(".\\PORT.INI"), std::nullopt);
  WritePortFile(".\\PORT.INI", "\\\\srv\\impressão");
  EXPECT_EQ(Contents("PORT.INI"), "[PORTA] \\\\srv\\impress\xE3o");
  EXPECT_EQ(ReadPortFile(".\\PORT.INI"), "\\\\srv\\impressão");
  WritePortFile(".\\PORT.INI", "LPT1");
  EXPECT_EQ(Contents("PORT.INI"), "[PORTA] LPT1");
  Put("PORT.INI", "[PORTA]   COM2  \r\nignored");
  EXPECT_EQ(ReadPortFile("PORT.INI"), "COM2");
  Put("PORT.INI", "abc");
  EXPECT_EQ(ReadPortFile("PORT.INI"), "");
}

TEST(Encoding, Windows1252RoundTrip) {
  EXPECT_EQ(ToWin1252("ação €"), "a\xE7\xE3o \x80");
  EXPECT_EQ(FromWin1252("a\xE7\xE3o \x80\x96"), "ação €–");
  EXPECT_EQ(ToWin1252("日本"), "??");
  EXPECT_EQ(ToWin1252(std::string("a\xC3", 2)), "a?");  // cut sequence
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(ToWin1252(FromWin1252(all)), all);
}

TEST(Folders, PathsAndTheTemporaryFolder) {
  QTemporaryDir dir;
  SetWorkingFolder(dir.path().toStdString());
  const std::string wf = dir.path().toStdString() + "/";
  EXPECT_EQ(WorkingFolder(), wf);
  EXPECT_EQ(NativePath(".\\PORT.INI"), wf + "PORT.INI");
  EXPECT_EQ(NativePath("sons\\Erro.wav"), wf + "sons/Erro.wav");
  EXPECT_EQ(NativePath("/etc/x"), "/etc/x");
  EXPECT_TRUE(ForceDirectories("a\\b\\c\\"));
  EXPECT_TRUE(DirectoryExists(wf + "a/b/c"));
  SetWorkingFolder("");
  EXPECT_NE(WorkingFolder(), wf);
  EXPECT_EQ(ExtractFilePath("c:\\work\\Erro.wav"), "c:\\work\\");
  EXPECT_EQ(ExtractFileName("c:\\work\\Erro.wav"), "Erro.wav");
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ChangeFileExt("x/report.pdf", ".csv"), "x/report.csv");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
  // The running program's folder, with its delimiter.
  EXPECT_EQ(HostProgramFolder(),
            std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/");

  const char* saved = getenv("TMPDIR");
  const std::string savedValue = saved ? saved : "";
  unsetenv("TMPDIR");
  const std::string tmp = SystemTempFolder();
  ASSERT_FALSE(tmp.empty());
  struct stat st {};
  ASSERT_EQ(stat(tmp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  setenv("TMPDIR", dir.path().toUtf8().constData(), 1);
  EXPECT_EQ(SystemTempFolder(), wf);
  if (saved)
    setenv("TMPDIR", savedValue.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// $TMPDIR is taken only when it is a private folder of the user's own, as the fallback folder
// is; otherwise the fallback folder is used. Subfolders made in it are checked the same way.
TEST(Folders, TheTemporaryFolderFromTheEnvironmentIsCheckedLikeTheFallback) {
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  mkdir((base + "/privada").c_str(), 0700);
  mkdir((base + "/aberta").c_str(), 0700);
  chmod((base + "/aberta").c_str(), 0777);
  mkdir((base + "/grupo").c_str(), 0750);
  symlink((base + "/privada").c_str(), (base + "/link").c_str());
  const char* saved = getenv("TMPDIR");
  const std::string savedValue = saved ? saved : "";
  unsetenv("TMPDIR");
  const std::string fallback = SystemTempFolder();
  ASSERT_FALSE(fallback.empty());
  struct Case {
    std::string tmpdir, expected;
  };
  const Case cases[] = {
      {base + "/privada", base + "/privada/"},
      {base + "/privada//", base + "/privada/"},
      {base + "/aberta", fallback},  // others may write in it
      {base + "/grupo", fallback},   // open to the group
      {base + "/link", fallback},    // a symbolic link, even to a private folder
      {base + "/link/", fallback},
      {base + "/nenhuma", fallback},
      {"privada", fallback},  // not an absolute path
  };
  for (const auto& c : cases) {
    setenv("TMPDIR", c.tmpdir.c_str(), 1);
    EXPECT_EQ(SystemTempFolder(), c.expected) << c.tmpdir;
  }
  if (saved)
    setenv("TMPDIR", savedValue.c_str(), 1);
  else
    unsetenv("TMPDIR");

  // Subfolders: made private when missing, refused when planted.
  const std::string privada = base + "/privada";
  EXPECT_EQ(PrivateSubfolder(privada, "VESKA"), privada + "/VESKA/");
  struct stat st {};
  ASSERT_EQ(lstat((privada + "/VESKA").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(PrivateSubfolder(privada + "/", "VESKA"), privada + "/VESKA/") << "an existing one is taken";
  symlink((base + "/aberta").c_str(), (privada + "/PLANTADA").c_str());
  EXPECT_EQ(PrivateSubfolder(privada, "PLANTADA"), "");
  mkdir((privada + "/LARGA").c_str(), 0755);
  EXPECT_EQ(PrivateSubfolder(privada, "LARGA"), "");
  for (const char* nome : {"", "..", "a/b"}) EXPECT_EQ(PrivateSubfolder(privada, nome), "") << nome;
  EXPECT_EQ(PrivateSubfolder("", "VESKA"), "");
}

}  // namespace
