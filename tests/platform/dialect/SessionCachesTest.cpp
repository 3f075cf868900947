// One Oracle session shared by threads (the connection has no mutex of its own, the session lock
// orders every call), and the bounded caches of prepared statements and of translations.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "db/Session.h"
#include "db/oracle/OracleDialect.h"

namespace {

std::unique_ptr<db::Session> OracleSession(std::shared_ptr<db::oracle::OracleDialect> dialect = nullptr) {
  if (!dialect) dialect = db::oracle::OracleDialect::Create();
  auto s = db::Session::Open(":memory:", dialect, "OPERADOR");
  s->Execute(
      "CREATE TABLE VESKA_PCP.CAIXA (ID NUMBER(10) PRIMARY KEY, PESO NUMBER(12,3), DATA DATE, NOME "
      "VARCHAR2(40))");
  return s;
}

// Three threads insert through one session (texts bound into NUMBER and DATE columns go through
// the dialect's conversion) and read their rows back column by column and row by row.
TEST(SharedSession, ThreadsBindStepAndReadOnOneConnection) {
  auto s = OracleSession();
  constexpr int kPerThread = 300;
  std::atomic<int> failures{0};
  auto work = [&](int base) {
    try {
      auto ins =
          s->Prepare("INSERT INTO VESKA_PCP.CAIXA (ID, PESO, DATA, NOME) VALUES (:ID, :PESO, :DATA, :NOME)");
      auto sel = s->Prepare("SELECT ID, PESO, DATA, NOME FROM VESKA_PCP.CAIXA WHERE ID = :ID");
      std::vector<db::Variant> row(4);
      for (int i = 0; i < kPerThread; ++i) {
        const int id = base + i;
        ins->Execute(
            {{"ID", id}, {"PESO", std::to_string(i) + ",5"}, {"DATA", "01/02/2024"}, {"NOME", "caixa"}});
        sel->Bind({{"ID", id}});
        if (!sel->Step()) {
          ++failures;
          continue;
        }
        sel->ReadRow(row.data());
        if (row[0].AsInteger() != id || row[1].AsFloat() != i + 0.5 ||
            row[2].Type() != db::VarType::DateTime || sel->Column(3).AsString() != "caixa")
          ++failures;
        sel->Reset();
      }
    } catch (...) {
      ++failures;
    }
  };
  std::thread t1(work, 1000), t2(work, 2000);
  work(3000);
  t1.join();
  t2.join();
  EXPECT_EQ(failures.load(), 0);
  auto count = s->Prepare("SELECT COUNT(*) FROM VESKA_PCP.CAIXA");
  ASSERT_TRUE(count->Step());
  EXPECT_EQ(count->Column(0).AsInteger(), 3 * kPerThread);
}

// Once one-off statements have filled the statement cache, one that comes into steady use stays
// prepared: its
// SQLite statement keeps counting its runs. The translation cache keeps it too, and neither
// grows past its bound.
TEST(SessionCaches, StatementsInUseSurviveAFloodOfOneOffStatements) {
  auto dialect = db::oracle::OracleDialect::Create();
  auto s = OracleSession(dialect);
  const std::string hot = "SELECT COUNT(*) FROM VESKA_PCP.CAIXA WHERE ID > :ID";
  auto runHot = [&] {
    auto st = s->Prepare(hot);
    st->Bind({{"ID", 0}});
    EXPECT_TRUE(st->Step());
    st->Reset();
    return sqlite3_stmt_status(st->Handle(), SQLITE_STMTSTATUS_RUN, 0);
  };
  const auto translation = dialect->Translate(hot);
  int runs = 0;
  for (int i = 0; i < 6000; ++i) {
    s->Prepare("SELECT " + std::to_string(i) + " FROM DUAL")->Step();
    if (i >= 600 && i % 100 == 0) runs = runHot();  // first used once the cache is full
  }
  EXPECT_EQ(runs, 54);
  EXPECT_EQ(dialect->Translate(hot), translation);
  EXPECT_LE(dialect->CachedTranslations(), 4096u);
}

// A statement in use while one-off statements push every idle statement of its text out of the
// cache is kept when it is given back: the next use of the text takes it.
TEST(SessionCaches, StatementGivenBackAfterItsTextLeftTheCacheIsKept) {
  auto s = OracleSession(db::oracle::OracleDialect::Create());
  const std::string text = "SELECT COUNT(*) FROM VESKA_PCP.CAIXA WHERE ID > :ID";
  auto held = s->Prepare(text);
  s->Prepare(text).reset();  // a second one, idle at once, then pushed out
  for (int i = 0; i < 1000; ++i) s->Prepare("SELECT " + std::to_string(i) + " FROM DUAL")->Step();
  sqlite3_stmt* handle = held->Handle();
  held.reset();
  auto again = s->Prepare(text);
  EXPECT_EQ(again->Handle(), handle);
  again->Bind({{"ID", 0}});
  ASSERT_TRUE(again->Step());
  EXPECT_EQ(again->Column(0).AsInteger(), 0);
}

}  // namespace
