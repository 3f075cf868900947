#include <gtest/gtest.h>

#include "DbFixture.h"

namespace {

// A small dialect: "BEGIN <sql>; END;" blocks run their one inner statement list through the
// session, "nvl" is a registered function, texts may carry a "/*float*/" hint for column 1,
// the empty string binds as NULL and errors get an Oracle-like prefix.
class TestDialect : public db::Dialect {
 public:
  int attached = 0;
  void Attach(db::Session& s) override {
    ++attached;
    s.ExecuteRaw("CREATE TEMP TABLE IF NOT EXISTS DUAL (DUMMY TEXT); INSERT INTO DUAL VALUES ('X')");
  }
  std::shared_ptr<const db::Translation> Translate(const std::string& sql) override {
    auto t = std::make_shared<db::Translation>();
    std::string upper;
    for (char c : sql) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t first = upper.find_first_not_of(" \n");
    if (upper.compare(first, 5, "BEGIN") == 0) {
      t->kind = db::Translation::Kind::Block;
    } else if (upper.compare(first, 6, "COMMIT") == 0) {
      t->kind = db::Translation::Kind::Commit;
    } else if (upper.compare(first, 8, "ROLLBACK") == 0) {
      t->kind = db::Translation::Kind::Rollback;
    } else {
      t->kind =
          upper.compare(first, 6, "SELECT") == 0 ? db::Translation::Kind::Query : db::Translation::Kind::Dml;
      if (upper.find("/*FLOAT*/") != std::string::npos) t->columnHints = {db::FieldType::Float};
    }
    t->sql = sql;
    return t;
  }
  void AdjustBind(db::Variant& v) const override {
    if (v.Type() == db::VarType::String && v.Bytes().empty()) v = db::Variant();
  }
  db::ParamValues ExecuteBlock(db::Session& s, const db::Translation& block,
                               const db::ParamValues& params) override {
    // The statements between BEGIN and END, separated by ";".
    std::string body = block.sql.substr(block.sql.find_first_not_of(" \n") + 5);
    body = body.substr(0, body.rfind("END"));
    size_t start = 0;
    while (start < body.size()) {
      size_t end = body.find(';', start);
      if (end == std::string::npos) end = body.size();
      std::string stmt = body.substr(start, end - start);
      if (stmt.find_first_not_of(" \n") != std::string::npos) s.Execute(stmt, params);
      start = end + 1;
    }
    return {{"RESULT", 42}};
  }
  std::string ErrorMessage(int, const std::string& message, const std::string&) const override {
    return "ORA-20000: " + message;
  }
};

// Translates every text to `target`, and confirms the translation it gave last while `confirm`
// holds; counts its translations.
class ChangingDialect : public db::Dialect {
 public:
  std::string target = "SELECT 1";
  bool confirm = true;
  int translations = 0;
  void Attach(db::Session&) override {}
  std::shared_ptr<const db::Translation> Translate(const std::string&) override {
    ++translations;
    auto t = std::make_shared<db::Translation>();
    t->kind = db::Translation::Kind::Query;
    t->sql = target;
    last_ = t;
    return t;
  }
  bool StillTranslates(const db::Translation& known) override { return confirm && &known == last_.get(); }
  db::ParamValues ExecuteBlock(db::Session&, const db::Translation&, const db::ParamValues&) override {
    return {};
  }

 private:
  std::shared_ptr<const db::Translation> last_;
};

class Dialect : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    dialect_ = std::make_shared<TestDialect>();
    oracle_ = db::Session::Open(path_, dialect_, "VESKA");
    database_->SetHandle(oracle_.get());
  }
  void TearDown() override {
    database_->SetHandle(nullptr);
    oracle_.reset();
    DbFixture::TearDown();
  }
  std::shared_ptr<TestDialect> dialect_;
  std::unique_ptr<db::Session> oracle_;
};

TEST_F(Dialect, AttachedOnceAndUsedForEveryStatement) {
  EXPECT_EQ(dialect_->attached, 1);
  EXPECT_EQ(oracle_->GetDialect(), dialect_.get());
  auto q = Query("SELECT 2 /*float*/, DUMMY FROM DUAL");
  q->Open();
  EXPECT_EQ(q->Fields(0).DataType(), db::FieldType::Float);
  EXPECT_EQ(q->Fields(0).AsVariant(), db::Variant(2.0));
  EXPECT_EQ(q->FieldByName("DUMMY").AsString(), "X");
  try {
    oracle_->Execute("SELECT * FROM NAO_EXISTE");
    FAIL();
  } catch (const db::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "ORA-20000: no such table: NAO_EXISTE");
  }
}

TEST_F(Dialect, EmptyStringBindsAsNull) {
  auto q = Query("UPDATE ITEM SET PESO = :p WHERE ID = 1");
  q->ParamByName("p").SetAsString("");
  q->ExecSQL();
  EXPECT_EQ(Rows(*oracle_, "SELECT PESO IS NULL FROM ITEM WHERE ID = 1"), "1;");
}

TEST_F(Dialect, BlocksRunAsOneStatementAndGiveTheirOutValues) {
  auto q = Query("BEGIN INSERT INTO ITEM (ID, NOME) VALUES (:id, 'Bloco'); END;");
  q->ParamByName("id").SetAsInteger(50);
  q->Params.Items(0).ParamType = db::TParamType::ptInputOutput;
  q->ExecSQL();
  EXPECT_EQ(Committed("SELECT NOME FROM ITEM WHERE ID = 50"), "Bloco;");

  // Inside a transaction a failing block undoes its own statements only.
  database_->StartTransaction();
  oracle_->Execute("INSERT INTO ITEM (ID, NOME) VALUES (60, 'Antes')");
  auto bad = Query(
      "BEGIN INSERT INTO ITEM (ID, NOME) VALUES (61, 'Metade'); INSERT INTO ITEM (ID, NOME) VALUES (1, "
      "'Dup'); END;");
  EXPECT_THROW(bad->ExecSQL(), db::EDatabaseError);
  EXPECT_TRUE(database_->InTransaction());
  EXPECT_EQ(Rows(*oracle_, "SELECT ID FROM ITEM WHERE ID >= 60"), "60;");
  // COMMIT and ROLLBACK texts act on the session.
  auto commit = Query("COMMIT");
  commit->ExecSQL();
  EXPECT_FALSE(database_->InTransaction());
  EXPECT_EQ(Committed("SELECT ID FROM ITEM WHERE ID >= 60"), "60;");

  // Outside a transaction a failing block leaves nothing behind either.
  EXPECT_THROW(bad->ExecSQL(), db::EDatabaseError);
  EXPECT_EQ(Committed("SELECT ID FROM ITEM WHERE ID >= 60"), "60;");
}

TEST_F(Dialect, OutValuesOfABlockLandInTheParameters) {
  auto q = Query("BEGIN UPDATE ITEM SET PESO = :result WHERE ID = 2; END;");
  q->ParamByName("RESULT").SetAsInteger(0);
  q->ExecSQL();
  EXPECT_EQ(q->ParamByName("result").AsInteger(), 42);
  EXPECT_EQ(Rows(*oracle_, "SELECT PESO FROM ITEM WHERE ID = 2"), "0;");
}

// A session takes a text's translation again, without translating, while the dialect confirms it;
// once the dialect no longer does, it translates the text again and runs what it now gives.
TEST(DialectTexts, ATextIsTranslatedAgainOnceTheDialectNoLongerConfirmsItsTranslation) {
  auto dialect = std::make_shared<ChangingDialect>();
  auto s = db::Session::Open(":memory:", dialect);
  auto value = [&] {
    auto st = s->Prepare("the text");
    EXPECT_TRUE(st->Step());
    return st->Column(0).AsInteger();
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(value(), 1);
  const int translations = dialect->translations;
  EXPECT_EQ(value(), 1);
  EXPECT_EQ(dialect->translations, translations);  // confirmed
  dialect->target = "SELECT 2";
  dialect->confirm = false;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(value(), 2);
  EXPECT_EQ(dialect->translations, translations + 3);
  dialect->confirm = true;
  EXPECT_EQ(value(), 2);
  dialect->target = "SELECT 3";  // confirmed still: the translation kept runs
  EXPECT_EQ(value(), 2);
}

}  // namespace
