// kolbrite-host --headless bind on a fresh database file: loads, binds, commits, unloads.
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "hostapp/HostProcess.h"

#include "db/Session.h"
#include "erp/Users.h"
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
