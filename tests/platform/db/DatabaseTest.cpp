#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DbFixture.h"

namespace {

using Database = DbFixture;

TEST_F(Database, FoundByNameWithoutRegardToCase) {
  EXPECT_EQ(db::TDatabase::Find("DATA_BASE"), database_.get());
  EXPECT_EQ(db::TDatabase::Find("data_base"), database_.get());
  EXPECT_EQ(db::TDatabase::Find("Outra"), nullptr);
  db::TDatabase other("Database2");
  EXPECT_THROW(other.SetDatabaseName("DATA_base"), db::EDatabaseError);
  auto q = Query("SELECT COUNT(*) N FROM ITEM");
  q->DatabaseName = "Data_base";
  q->Open();
  EXPECT_EQ(q->FieldByName("N").AsInteger(), 3);
  auto lost = Query("SELECT 1");
  lost->DatabaseName = "Nenhuma";
  EXPECT_THROW(lost->Open(), db::EDatabaseError);
}

TEST_F(Database, AdoptingAHandleIsNotAConnect) {
  int connects = 0;
  db::TDatabase d("Database3");
  d.SetDatabaseName("Adotada");
  d.AfterConnect = [&](db::TDatabase&) { ++connects; };
  d.SetHandle(session_.get());
  EXPECT_TRUE(d.Connected());
  EXPECT_EQ(d.Handle(), session_.get());
  EXPECT_EQ(connects, 0);
  d.SetHandle(nullptr);
  EXPECT_FALSE(d.Connected());
  // The adopted session stays open for its owner.
  EXPECT_EQ(Seen("SELECT COUNT(*) FROM ITEM"), "3;");
}

TEST_F(Database, OpensItsOwnSessionFromParametersAndRunsAfterConnect) {
  db::TDatabase d("Database4");
  d.SetDatabaseName("Propria");
  std::vector<std::string> log;
  d.AfterConnect = [&](db::TDatabase& self) {
    log.push_back("after connect as " + self.Handle()->UserName());
    self.Handle()->SetState("EMPRESA", 5);
  };
  // No parameters: the query cannot connect.
  auto q = Query("SELECT COUNT(*) N FROM ITEM");
  q->DatabaseName = "PROPRIA";
  EXPECT_THROW(q->Open(), db::EDatabaseError);
  // A server that is not there is refused, and no file appears in its place.
  d.Params.Add("SERVER NAME=" + (dir_ / "ORCL").string());
  EXPECT_THROW(q->Open(), db::EDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ORCL"));
  d.Params.Clear();
  d.Params.Add("SERVER NAME=" + path_);
  d.Params.Add("USER NAME=SUPORTE");
  q->Open();  // a query on a closed component connects it
  EXPECT_TRUE(d.Connected());
  EXPECT_EQ(q->FieldByName("N").AsInteger(), 3);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "after connect as SUPORTE");
  EXPECT_EQ(d.Handle()->State("EMPRESA").AsInteger(), 5);
  EXPECT_NE(d.Handle(), session_.get());
  d.Close();
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(d.DataSetCount(), 0);
}

TEST_F(Database, SessionFactoryDecidesHowSessionsOpen) {
  std::string seen;
  db::TDatabase::SetSessionFactory([&](const db::TDatabase& d) -> std::unique_ptr<db::Session> {
    if (d.Params.Values("PASSWORD") != "certa")
      throw db::EDatabaseError("ORA-01017: invalid username/password");
    seen = d.Params.Values("user name");
    return db::Session::Open(":memory:", nullptr, seen);
  });
  db::TDatabase d("Login");
  d.SetDatabaseName("Teste_Login");
  d.Params.SetText("SERVER NAME=x\nUSER NAME=ANA\nPASSWORD=errada\n");
  EXPECT_THROW(d.Open(), db::EDatabaseError);
  EXPECT_FALSE(d.Connected());
  d.Params.SetValues("PASSWORD", "certa");
  d.Open();
  EXPECT_EQ(seen, "ANA");
  db::TDatabase::SetSessionFactory(nullptr);
}

TEST_F(Database, FailedAfterConnectLeavesItUnconnected) {
  db::TDatabase d("Database5");
  d.SetDatabaseName("Falha");
  d.Params.Add("SERVER NAME=" + path_);
  d.AfterConnect = [](db::TDatabase& self) { self.Handle()->Execute("SELECT * FROM NAO_EXISTE"); };
  EXPECT_THROW(d.Open(), db::EDatabaseError);
  EXPECT_FALSE(d.Connected());
}

TEST_F(Database, CloseAndNewHandleCloseTheOpenDatasets) {
  auto a = Query("SELECT * FROM ITEM");
  auto b = Query("SELECT ID FROM ITEM");
  a->Open();
  b->Prepare();
  b->Open();
  EXPECT_EQ(database_->DataSetCount(), 2);
  database_->CloseDataSets();
  EXPECT_FALSE(a->Active());
  EXPECT_FALSE(b->Active());
  b->Open();
  database_->SetHandle(session_.get());  // rebinding starts over
  EXPECT_FALSE(b->Active());
  EXPECT_FALSE(b->Prepared());
  b->Open();
  EXPECT_EQ(b->RecordCount(), 3);
}

TEST_F(Database, StatementsCommitAtOnceOutsideATransaction) {
  auto q = Query("INSERT INTO ITEM (ID, NOME) VALUES (:id, :nome)");
  q->ParamByName("id").SetAsInteger(7);
  q->ParamByName("nome").SetAsString("Acem");
  q->ExecSQL();
  EXPECT_EQ(Committed("SELECT NOME FROM ITEM WHERE ID = 7"), "Acem;");

  database_->StartTransaction();
  EXPECT_TRUE(database_->InTransaction());
  q->ParamByName("id").SetAsInteger(8);
  q->ExecSQL();
  EXPECT_EQ(Committed("SELECT COUNT(*) FROM ITEM WHERE ID = 8"), "0;");
  EXPECT_EQ(Seen("SELECT COUNT(*) FROM ITEM WHERE ID = 8"), "1;");
  // A failing statement undoes itself only; the transaction stays open.
  EXPECT_THROW(q->ExecSQL(), db::EDatabaseError);
  EXPECT_TRUE(database_->InTransaction());
  database_->Commit();
  EXPECT_EQ(Committed("SELECT COUNT(*) FROM ITEM WHERE ID IN (7, 8)"), "2;");

  database_->StartTransaction();
  q->ParamByName("id").SetAsInteger(9);
  q->ExecSQL();
  database_->Rollback();
  EXPECT_FALSE(database_->InTransaction());
  EXPECT_EQ(Seen("SELECT COUNT(*) FROM ITEM WHERE ID = 9"), "0;");
}

// A label worker shares the GUI thread's session: it sees the uncommitted row and its own
// statements join the open transaction.
TEST_F(Database, WorkerThreadSharesTheSessionAndItsTransaction) {
  database_->StartTransaction();
  session_->Execute("INSERT INTO ITEM (ID, NOME) VALUES (100, 'Nao commitado')");
  std::string seenByWorker;
  std::thread worker([&] {
    auto q = Query("SELECT NOME FROM ITEM WHERE ID = 100");
    q->Open();
    seenByWorker = q->FieldByName("NOME").AsString();
  });
  worker.join();
  EXPECT_EQ(seenByWorker, "Nao commitado");

  constexpr int kPerThread = 200;
  std::atomic<int> failures{0};
  auto insertMany = [&](int base) {
    try {
      auto q = Query("INSERT INTO ITEM (ID, NOME) VALUES (:id, 'caixa')");
      for (int i = 0; i < kPerThread; ++i) {
        q->ParamByName("id").SetAsInteger(base + i);
        q->ExecSQL();
        auto r = Query("SELECT COUNT(*) N FROM ITEM WHERE ID >= 1000");
        r->Open();
        if (r->FieldByName("N").AsInteger() < 1) ++failures;
      }
    } catch (...) {
      ++failures;
    }
  };
  std::thread t1(insertMany, 1000), t2(insertMany, 2000);
  insertMany(3000);
  t1.join();
  t2.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(database_->InTransaction());
  EXPECT_EQ(Committed("SELECT COUNT(*) FROM ITEM WHERE ID >= 100"), "0;");
  database_->Commit();
  EXPECT_EQ(Committed("SELECT COUNT(*) FROM ITEM WHERE ID >= 1000"), std::to_string(3 * kPerThread) + ";");
}

}  // namespace
