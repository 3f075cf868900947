#pragma once
// A database file in a temporary folder of its own, a session on it and the "Data_Base"
// component adopting that session.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "db/Session.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "db/TUpdateSQL.h"

class DbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("kb_db_test_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "erp.db").string();
    session_ = db::Session::Open(path_, nullptr, "OPERADOR");
    session_->ExecuteRaw(
        "CREATE TABLE ITEM (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40) NOT NULL, PESO NUMBER(12,3), "
        "DATA DATE, FOTO BLOB);"
        "INSERT INTO ITEM VALUES (1, 'Picanha', 1.5, 45000.5, NULL);"
        "INSERT INTO ITEM VALUES (2, 'Alcatra', 2.25, 45001, NULL);"
        "INSERT INTO ITEM VALUES (3, 'Maminha', NULL, NULL, NULL);");
    database_ = std::make_unique<db::TDatabase>("Database1");
    database_->SetDatabaseName("Data_Base");
    database_->SetHandle(session_.get());
  }

  void TearDown() override {
    database_.reset();
    session_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A query on "data_base" (any case does) with the given SQL.
  std::unique_ptr<db::TQuery> Query(const std::string& sql, const std::string& name = "Q_Teste") {
    auto q = std::make_unique<db::TQuery>(name);
    q->DatabaseName = "data_base";
    q->SQL.Add(sql);
    return q;
  }

  // A cached-updates query on ITEM with its update object.
  std::unique_ptr<db::TQuery> EditableItems(db::TUpdateSQL& upd) {
    upd.ModifySQL.SetText(
        "UPDATE ITEM SET ID = :ID, NOME = :NOME, PESO = :PESO, DATA = :DATA, FOTO = :FOTO WHERE ID = "
        ":OLD_ID");
    upd.InsertSQL.SetText(
        "INSERT INTO ITEM (ID, NOME, PESO, DATA, FOTO) VALUES (:ID, :NOME, :PESO, :DATA, :FOTO)");
    upd.DeleteSQL.SetText("DELETE FROM ITEM WHERE ID = :OLD_ID");
    auto q = Query("SELECT ID, NOME, PESO, DATA, FOTO FROM ITEM ORDER BY ID", "MainTable");
    q->SetCachedUpdates(true);
    q->SetUpdateObject(&upd);
    return q;
  }

  // Rows as "a,b;c,d;" on a session.
  static std::string Rows(db::Session& s, const std::string& sql) {
    auto st = s.Prepare(sql);
    std::string out;
    while (st->Step()) {
      for (int i = 0; i < st->ColumnCount(); ++i) out += (i ? "," : "") + st->Column(i).AsString();
      out += ";";
    }
    return out;
  }
  // What a second connection sees (committed data only).
  std::string Committed(const std::string& sql) { return Rows(*db::Session::Open(path_), sql); }
  // What the shared session sees.
  std::string Seen(const std::string& sql) { return Rows(*session_, sql); }

  std::filesystem::path dir_;
  std::string path_;
  std::unique_ptr<db::Session> session_;
  std::unique_ptr<db::TDatabase> database_;
};
