// kolbrite-host --headless bind on a fresh database file: loads, binds, commits, unloads.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "db/Session.h"
#include "erp/Users.h"

namespace {

struct HostRun {
  int code;
  std::string out, err;
};

HostRun RunHost(const QStringList& args) {
  QProcess p;
  p.setProgram(QString(KB_BINARY_DIR) + "/bin/kolbrite-host");
  p.setArguments(args);
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start();
  p.waitForFinished(60000);
  return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

TEST(HeadlessBind, FreshDatabaseIsCreatedBoundAndLeftWithoutSessionRows) {
  QTemporaryDir dir;
  const QString db = dir.filePath("plant.db");
  const HostRun r = RunHost({"--db", db, "--language", "2", "--headless", "bind"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "bound\n");
  auto s = erp::OpenSession(db.toStdString(), "OPERADOR");
  auto st = s->Prepare("select count(*) from veska.veska_session where name like '*BDE*%'");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsInteger(), 0);
  // A second run on the same file works too.
  EXPECT_EQ(RunHost({"--db", db, "--headless", "bind"}).code, 0);
}

TEST(HeadlessBind, FailuresExitWithTheMessage) {
  QTemporaryDir dir;
  const HostRun r = RunHost({"--db", dir.filePath("x.db"), "--plugin", dir.filePath("missing.so"), "--headless", "bind"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("missing.so"), std::string::npos) << r.err;
}

}  // namespace
