// kolbrite-host --headless bind on a fresh database file: loads, binds, commits, unloads.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "hostapp/HostProcess.h"

#include "db/Session.h"
#include "erp/Users.h"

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
  const HostRun r = RunHost({"--db", dir.filePath("x.db"), "--plugin", dir.filePath("missing.so"), "--headless", "bind"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("missing.so"), std::string::npos) << r.err;
}

}  // namespace
