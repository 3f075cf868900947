#include "forms/core/OutputFile.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <sstream>

#include "forms/core/Exception.h"
#include "support/MessageOf.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  QStringList Entries() const {
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
  }
  QTemporaryDir dir_;
};

// What stands at the path and is no regular file is refused by name, checked or written, and is
// left as it was: a link (its target untouched, a dangling one not followed), a folder, a pipe
// no one reads (the call returns at once), a socket, a device. No file is left beside it.
TEST_F(OutputFileTest, WhatIsNoRegularFileIsRefusedAndLeftAsItWas) {
  const std::string alvo = Path("alvo.txt");
  Write(alvo, "antes");
  const std::string link = Path("link.txt");
  ASSERT_EQ(::symlink(alvo.c_str(), link.c_str()), 0);
  const std::string solto = Path("solto.txt");
  ASSERT_EQ(::symlink(Path("ninguem.txt").c_str(), solto.c_str()), 0);
  const std::string pasta = Path("pasta");
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(pasta)));
  const std::string fila = Path("fila");
  ASSERT_EQ(::mkfifo(fila.c_str(), 0600), 0);
  const std::string sock = Path("sock");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  sock.copy(addr.sun_path, sock.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const QStringList before = Entries();

  struct Case {
    std::string path, why;
    mode_t kind;
  };
  const Case cases[] = {
      {link, "é um link simbólico", S_IFLNK}, {solto, "é um link simbólico", S_IFLNK},
      {pasta, "é uma pasta", S_IFDIR},        {fila, "é um pipe (FIFO)", S_IFIFO},
      {sock, "é um socket", S_IFSOCK},        {"/dev/null", "é um dispositivo", S_IFCHR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string expected = "Não foi possível gravar o arquivo " + c.path + ": " + c.why;
    EXPECT_EQ(MessageOf([&] { forms::CheckOutputFile(c.path); }), expected);
    EXPECT_EQ(MessageOf([&] { forms::WriteOutputFile(c.path, "depois"); }), expected);
    struct stat st {};
    ASSERT_EQ(::lstat(c.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
  }
  ::close(fd);
  EXPECT_EQ(Read(alvo), "antes");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("ninguem.txt"))));
  EXPECT_EQ(Entries(), before);
  EXPECT_EQ(MessageOf([] { forms::CheckOutputFile(""); }), "Informe o arquivo de saída");
}

// A missing path is made and a regular file replaced whole: a new file takes the name (a second
// name of the old file keeps the old bytes, nothing is written into it), with the mode asked.
TEST_F(OutputFileTest, ARegularFileIsReplacedWholeAndAMissingOneMade) {
  const std::string novo = Path("novo.rem");
  forms::WriteOutputFile(novo, "linha 1\r\n", 0600);
  EXPECT_EQ(Read(novo), "linha 1\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(novo.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  const std::string outroNome = Path("outro-nome.rem");
  ASSERT_EQ(::link(novo.c_str(), outroNome.c_str()), 0);
  ASSERT_EQ(::chmod(novo.c_str(), 0644), 0);
  forms::WriteOutputFile(novo, "", 0600);
  EXPECT_EQ(Read(novo), "");
  EXPECT_EQ(Read(outroNome), "linha 1\r\n");
  ASSERT_EQ(::stat(novo.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(Entries(), (QStringList{"novo.rem", "outro-nome.rem"}));

  const std::string semPasta = Path("sem-pasta/x.rem");
  EXPECT_EQ(MessageOf([&] { forms::WriteOutputFile(semPasta, "x"); }),
            "Não foi possível gravar o arquivo " + semPasta + ": No such file or directory");
}

}  // namespace
