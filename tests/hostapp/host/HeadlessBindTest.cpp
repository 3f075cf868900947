// kolbrite-host --headless bind on a fresh database file: loads, binds, commits, unloads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <string>

#include "hostapp/HostProcess.h"

#include "db/Session.h"
#include "erp/Users.h"
#include "support/ConteudoDaPasta.h"
#include "support/TestPaths.h"

namespace {

HostRun RunHost(const QStringList& args) {
  static QTemporaryDir home;
  return RunKolbriteHost(home.path(), args);
}

TEST(HeadlessBind, FreshDatabaseIsCreatedBoundAndLeftWithoutSessionRows) {
  QTemporaryDir dir;
  const QString db = dir.filePath("plant.db");
  const HostRun r = RunHost({"--db", db, "--language", "2", "--headless", "bind"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "bound\n");
  auto s = erp::OpenSession(db.toStdString(), "OPERADOR");
  auto st = s->Prepare("select count(*) from veska.veska_session where name like '*BDE*%'");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsInteger(), 0);
  // A second run on the same file works too.
  EXPECT_EQ(RunHost({"--db", db, "--headless", "bind"}).exitCode, 0);
}

TEST(HeadlessBind, FailuresExitWithTheMessage) {
  QTemporaryDir dir;
  const HostRun r =
      RunHost({"--db", dir.filePath("x.db"), "--plugin", dir.filePath("missing.so"), "--headless", "bind"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("missing.so"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// kolbrite-host as started from a plain terminal: no display, no Qt platform chosen, optional
// standard input.
HostRun RunWithoutDisplay(const QString& folder, const QStringList& args, const QByteArray& input = {},
                          const QStringList& extraEnv = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QT_QPA_PLATFORM");
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("KOLBRITE_PASSWORD");
  env.insert("HOME", folder);
  env.insert("XDG_RUNTIME_DIR", folder);
  for (const QString& kv : extraEnv) env.insert(kv.section('=', 0, 0), kv.section('=', 1));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(folder);
  p.start(QString(KB_BINARY_DIR) + "/bin/kolbrite-host", args);
  p.write(input);
  p.closeWriteChannel();
  HostRun r;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

TEST(HostCommandLine, IsReadBeforeAnyDisplayIsNeeded) {
  QTemporaryDir dir;
  HostRun r = RunWithoutDisplay(dir.path(), {"--help"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Usage: kolbrite-host"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--password-stdin"), std::string::npos);

  r = RunWithoutDisplay(dir.path(), {"--no-such-option"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("Unknown option 'no-such-option'"), std::string::npos) << r.err;

  r = RunWithoutDisplay(dir.path(), {"--db", dir.filePath("plant.db")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("run a task with --headless"), std::string::npos) << r.err;

  // An unknown task is refused before the database is opened: no demo database is made.
  r = RunWithoutDisplay(dir.path(), {"--db", dir.filePath("plant.db"), "--headless", "bnid"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "kolbrite-host: unknown task bnid (bind or print)\n");
  EXPECT_FALSE(QFile::exists(dir.filePath("plant.db")));

  r = RunWithoutDisplay(dir.path(), {"--db", dir.filePath("plant.db"), "--headless", "bind"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "bound\n");
}

TEST(HostCommandLine, PasswordsComeFromStandardInputOrTheEnvironment) {
  QTemporaryDir dir;
  const QString db = dir.filePath("plant.db");
  const QStringList demoPassword{"KOLBRITE_DEMO_PASSWORD=senha-da-planta"};
  ASSERT_EQ(RunWithoutDisplay(dir.path(), {"--db", db, "--headless", "bind"}, {}, demoPassword).exitCode, 0);

  // On the command line a password shows in every user's process list: only the demo user's is taken.
  HostRun r = RunWithoutDisplay(dir.path(), {"--db", db, "--user", "SUPERVISOR", "--password",
                                             "senha-da-planta", "--headless", "bind"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("KOLBRITE_PASSWORD or --password-stdin"), std::string::npos) << r.err;
  // Another user is never opened without a password.
  r = RunWithoutDisplay(dir.path(), {"--db", db, "--user", "SUPERVISOR", "--headless", "bind"});
  EXPECT_EQ(r.exitCode, 2);

  const QStringList login{"--db", db, "--user", "SUPERVISOR", "--password-stdin", "--headless", "bind"};
  r = RunWithoutDisplay(dir.path(), login, "senha-da-planta\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  r = RunWithoutDisplay(dir.path(), login, "errada\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.find("errada"), std::string::npos) << r.err;
  r = RunWithoutDisplay(dir.path(), {"--db", db, "--user", "SUPERVISOR", "--headless", "bind"}, {},
                        {"KOLBRITE_PASSWORD=senha-da-planta"});
  EXPECT_EQ(r.exitCode, 0) << r.err;

  // One line of at most 1024 bytes is read: an input that never ends its line (a mebibyte of
  // NULs here, as /dev/zero gives them) is refused past the bound instead of held in memory, and
  // a password of the bound's length, ended by CR LF, is read whole (and refused by the logon).
  r = RunWithoutDisplay(dir.path(), login, QByteArray(1024 * 1024, '\0'));
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.err,
            "kolbrite-host: the password on standard input is longer than 1024 bytes (one line is read)\n");
  r = RunWithoutDisplay(dir.path(), login, QByteArray(1025, 'x') + "\n");
  EXPECT_EQ(r.exitCode, 2) << r.err;
  r = RunWithoutDisplay(dir.path(), login, QByteArray(1024, 'x') + "\r\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("ORA-01017"), std::string::npos) << r.err;
}

// --db names a database file or a path where none is yet: a link (to a database or to nothing),
// a FIFO, a socket or a folder at the path, or in the place of one of its journals, is refused by
// name before anything is opened or made; the host never blocks on a FIFO, never gives a link's
// target the database's mode and never makes a database where a dangling link points.
TEST(HostCommandLine, ADatabasePathThatNamesAnythingButARegularFileIsRefusedByName) {
  QTemporaryDir dir;
  const QString alvo = dir.filePath("alvo.db");
  ASSERT_EQ(RunWithoutDisplay(dir.path(), {"--db", alvo, "--headless", "bind"}).exitCode, 0);
  ASSERT_EQ(chmod(alvo.toLocal8Bit().constData(), 0644), 0);
  const QString banco = dir.filePath("erp.db");
  const std::string caminho = banco.toStdString();
  struct Caso {
    std::string onde;  // the file planted: the database's or one beside it
    std::string diz;
    std::function<bool(const std::string&)> planta;
  };
  const auto link = [&](const std::string& c) {
    return symlink(alvo.toLocal8Bit().constData(), c.c_str()) == 0;
  };
  const Caso casos[] = {
      {caminho, "is a symbolic link", link},
      {caminho, "is a symbolic link to nothing",
       [&](const std::string& c) {
         return symlink(dir.filePath("nada.db").toLocal8Bit().constData(), c.c_str()) == 0;
       }},
      {caminho, "is a named pipe (FIFO)", [](const std::string& c) { return mkfifo(c.c_str(), 0600) == 0; }},
      {caminho, "is a folder", [](const std::string& c) { return mkdir(c.c_str(), 0700) == 0; }},
      {caminho + "-journal", "is a symbolic link", link},
      {caminho + "-queue", "is a named pipe (FIFO)",
       [](const std::string& c) { return mkfifo(c.c_str(), 0600) == 0; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.onde + " " + c.diz);
    if (c.onde != caminho) std::filesystem::copy_file(alvo.toStdString(), caminho);
    ASSERT_TRUE(c.planta(c.onde));
    const auto antes = testsupport::ConteudoDaPasta(dir.path().toStdString());
    const HostRun r = RunWithoutDisplay(dir.path(), {"--db", banco, "--headless", "bind"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "Unable to open database \"" + caminho + "\": \"" + c.onde + "\" " + c.diz +
                         ", not a regular file\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(testsupport::ConteudoDaPasta(dir.path().toStdString()), antes)
        << "nothing made, changed or removed";
    std::filesystem::remove_all(c.onde);
    std::filesystem::remove(caminho);
  }
}

// A station starts while another holds the database's write lock for longer than the busy
// time-out: logging on, leaving the session's parameters and binding take no lock of the file.
TEST(HostCommandLine, AStationStartsWhileAnotherHoldsTheWriteLock) {
  QTemporaryDir dir;
  const QString db = dir.filePath("plant.db");
  ASSERT_EQ(RunWithoutDisplay(dir.path(), {"--db", db, "--headless", "bind"}).exitCode, 0);
  auto outra = erp::OpenSession(db.toStdString(), "OPERADOR");
  outra->StartTransaction();  // the write lock, held across the start
  const HostRun r =
      RunWithoutDisplay(dir.path(), {"--db", db, "--headless", "bind"}, {}, {"KOLBRITE_BUSY_TIMEOUT_MS=300"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "bound\n");
  outra->Rollback();
}

}  // namespace
