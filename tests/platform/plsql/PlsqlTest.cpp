// The block interpreter on a session whose dialect passes SQL through to SQLite unchanged, so
// that these tests exercise the interpreter alone (the ERP tests run it on the Oracle dialect).
#include <gtest/gtest.h>

#include "db/Session.h"
#include "db/oracle/Packages.h"
#include "db/oracle/Plsql.h"

using namespace db;

namespace db {
void PrintTo(const Variant& v, std::ostream* os) {
  *os << (v.IsNull() ? "NULL" : "'" + v.AsString() + "'");
}
}  // namespace db

namespace {

class PassThroughDialect : public Dialect {
 public:
  void Attach(Session&) override {}
  std::shared_ptr<const Translation> Translate(const std::string& sql) override {
    auto t = std::make_shared<Translation>();
    t->sql = sql;
    size_t p = sql.find_first_not_of(" \t\r\n");
    std::string head = p == std::string::npos ? "" : sql.substr(p, 7);
    for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (head.rfind("BEGIN", 0) == 0 || head.rfind("DECLARE", 0) == 0)
      t->kind = Translation::Kind::Block;
    else if (head.rfind("SELECT", 0) == 0)
      t->kind = Translation::Kind::Query;
    else
      t->kind = Translation::Kind::Dml;
    return t;
  }
  ParamValues ExecuteBlock(Session& session, const Translation& block, const ParamValues& params) override {
    return plsql::ExecuteBlock(session, block.sql, params);
  }
};

class Plsql : public ::testing::Test {
 protected:
  void SetUp() override {
    s = Session::Open(":memory:", std::make_shared<PassThroughDialect>(), "ANA");
    s->ExecuteRaw(
        "CREATE TABLE DUAL (DUMMY TEXT); INSERT INTO DUAL VALUES ('X');"
        "CREATE TABLE T (ID NUMBER, NOME VARCHAR2(20), VALOR NUMBER);"
        "INSERT INTO T VALUES (1, 'um', 10), (2, 'dois', 20), (3, 'tres', 30);");
  }
  Variant One(const std::string& sql, const ParamValues& p = {}) {
    auto st = s->Prepare(sql);
    st->Bind(p);
    Variant v;
    if (st->Step()) v = st->Column(0);
    st->Reset();
    return v;
  }
  ParamValues Run(const std::string& block, const ParamValues& p = {}) {
    return plsql::ExecuteBlock(*s, block, p);
  }
  std::string ErrorOf(const std::string& block, const ParamValues& p = {}) {
    try {
      Run(block, p);
    } catch (const EDatabaseError& e) {
      return e.Message();
    }
    return "(no error)";
  }
  static Variant Out(const ParamValues& out, const std::string& name) {
    for (const auto& [n, v] : out)
      if (SameName(n, name)) return v;
    return Variant("(not assigned)");
  }
  std::unique_ptr<Session> s;
};

TEST_F(Plsql, DeclarationsAssignmentsAndBindOutValues) {
  auto out =
      Run("DECLARE\n"
          "  v_total NUMBER := 0;\n"
          "  v_nome  VARCHAR2(10) DEFAULT 'x';\n"
          "  c_dez   CONSTANT INTEGER := 10;\n"
          "  v_flag  BOOLEAN := FALSE;\n"
          "BEGIN\n"
          "  v_total := v_total + c_dez * 2;\n"
          "  v_nome := v_nome || '-' || :sufixo;\n"
          "  v_flag := v_total > 15;\n"
          "  IF v_flag AND NOT (v_total = 0) THEN :resultado := v_nome; END IF;\n"
          "  :total := v_total;\n"
          "  :vazio := '';\n"
          "END;",
          {{"SUFIXO", "ok"}});
  EXPECT_EQ(Out(out, "resultado"), Variant("x-ok"));
  EXPECT_EQ(Out(out, "total").AsInteger(), 20);
  EXPECT_TRUE(Out(out, "vazio").IsNull());  // the empty string is NULL
  EXPECT_EQ(Out(out, "sufixo"), Variant("(not assigned)"));
}

TEST_F(Plsql, IfElsifElseWithNullConditions) {
  const char* block =
      "DECLARE v NUMBER := :v; BEGIN\n"
      "  IF v IS NULL THEN :r := 'nulo';\n"
      "  ELSIF v > 10 THEN :r := 'grande';\n"
      "  ELSIF v = 10 THEN :r := 'dez';\n"
      "  ELSE :r := 'pequeno';\n"
      "  END IF;\n"
      "  IF NOT (v > 0) THEN :n := 'nao positivo'; ELSE :n := 'desconhecido ou positivo'; END IF;\n"
      "END;";
  struct Case {
    Variant v;
    const char* r;
    const char* n;
  } cases[] = {{Variant(), "nulo", "desconhecido ou positivo"},
               {Variant(11), "grande", "desconhecido ou positivo"},
               {Variant(10), "dez", "desconhecido ou positivo"},
               {Variant(-1), "pequeno", "nao positivo"}};
  for (const auto& c : cases) {
    auto out = Run(block, {{"v", c.v}});
    EXPECT_EQ(Out(out, "r"), Variant(c.r)) << c.v.AsString();
    EXPECT_EQ(Out(out, "n"), Variant(c.n)) << c.v.AsString();
  }
}

TEST_F(Plsql, CursorLoopRecordFieldsInsideStatements) {
  Run("BEGIN\n"
      "  FOR REG IN (SELECT ID, VALOR FROM T WHERE VALOR >= :minimo ORDER BY ID) LOOP\n"
      "    UPDATE T SET NOME = NOME || '*', VALOR = REG.VALOR + REG.ID WHERE ID = REG.ID;\n"
      "    INSERT INTO T (ID, NOME) VALUES (REG.ID + 100, 'copia');\n"
      "  END LOOP;\n"
      "END;",
      {{"MINIMO", 20}});
  // The cursor saw the rows of the moment it opened: the inserted copies were not visited.
  EXPECT_EQ(One("SELECT COUNT(*) FROM T").AsInteger(), 5);
  EXPECT_EQ(One("SELECT NOME || VALOR FROM T WHERE ID = 3"), Variant("tres*33"));
  EXPECT_EQ(One("SELECT NOME || VALOR FROM T WHERE ID = 1"), Variant("um10"));
}

TEST_F(Plsql, TableAliasComesBeforeARecordOfTheSameName) {
  Run("BEGIN\n"
      "  FOR T IN (SELECT ID, VALOR FROM T WHERE ID = 1) LOOP\n"
      "    UPDATE T AS T SET VALOR = T.VALOR + 1 WHERE T.ID <> 1;\n"
      "    UPDATE T AS X SET VALOR = T.VALOR WHERE X.ID = 3;\n"
      "  END LOOP;\n"
      "END;");
  EXPECT_EQ(One("SELECT GROUP_CONCAT(VALOR, ',') FROM (SELECT VALOR FROM T ORDER BY ID)"),
            Variant("10,21,10"));
}

TEST_F(Plsql, SelectIntoAndItsErrors) {
  auto out =
      Run("DECLARE n VARCHAR2(20); v NUMBER; BEGIN SELECT NOME, VALOR INTO n, v FROM T WHERE ID = :id; "
          ":r := n || '/' || v; END;",
          {{"id", 2}});
  EXPECT_EQ(Out(out, "r"), Variant("dois/20"));
  EXPECT_EQ(ErrorOf("DECLARE n NUMBER; BEGIN SELECT ID INTO n FROM T WHERE ID = 99; END;"),
            "ORA-01403: no data found");
  EXPECT_EQ(ErrorOf("DECLARE n NUMBER; BEGIN SELECT ID INTO n FROM T; END;"),
            "ORA-01422: exact fetch returns more than requested number of rows");
  EXPECT_EQ(ErrorOf("DECLARE n VARCHAR2(3); BEGIN SELECT NOME INTO n FROM T WHERE ID = 2; END;"),
            "ORA-06502: PL/SQL: numeric or value error: character string buffer too small");
  // A declared length that is not a whole number in range is a compile error, not a crash.
  for (const char* size : {".01", "1e9", "99999", "40000"})
    EXPECT_NE(ErrorOf(std::string("DECLARE n VARCHAR2(") + size + "); BEGIN NULL; END;")
                  .find("PLS-00215: String length constraints must be in range (1 .. 32767)"),
              std::string::npos)
        << size;
}

TEST_F(Plsql, ExceptionHandlersRaiseAndApplicationErrors) {
  auto out = Run(
      "DECLARE n NUMBER; e_meu EXCEPTION; BEGIN\n"
      "  BEGIN SELECT ID INTO n FROM T WHERE ID = 99; EXCEPTION WHEN NO_DATA_FOUND THEN :a := SQLCODE; END;\n"
      "  BEGIN RAISE e_meu; EXCEPTION WHEN TOO_MANY_ROWS THEN :b := 'errado'; WHEN e_meu THEN :b := 'meu'; "
      "END;\n"
      "  BEGIN RAISE_APPLICATION_ERROR(-20001, 'Falhou ' || 7); EXCEPTION WHEN OTHERS THEN :c := SQLERRM; "
      "END;\n"
      "END;");
  EXPECT_EQ(Out(out, "a").AsInteger(), 100);
  EXPECT_EQ(Out(out, "b"), Variant("meu"));
  EXPECT_EQ(Out(out, "c"), Variant("ORA-20001: Falhou 7"));
  EXPECT_EQ(ErrorOf("BEGIN RAISE_APPLICATION_ERROR(-20123, 'Sem saldo'); END;"), "ORA-20123: Sem saldo");
  EXPECT_EQ(ErrorOf("BEGIN NULL; EXCEPTION WHEN OTHERS THEN RAISE; END;"), "(no error)");
  EXPECT_EQ(ErrorOf("BEGIN SELECT 1 INTO :x FROM T WHERE 1 = 0; EXCEPTION WHEN OTHERS THEN RAISE; END;"),
            "ORA-01403: no data found");
}

TEST_F(Plsql, CommitAndRollbackEndTheSessionTransaction) {
  s->StartTransaction();
  s->Execute("UPDATE T SET VALOR = 0 WHERE ID = 1");
  Run("BEGIN UPDATE T SET VALOR = 0 WHERE ID = 2; COMMIT; END;");
  EXPECT_FALSE(s->InTransaction());
  s->StartTransaction();
  s->Execute("UPDATE T SET VALOR = 0 WHERE ID = 3");
  Run("BEGIN ROLLBACK; END;");
  EXPECT_FALSE(s->InTransaction());
  EXPECT_EQ(One("SELECT SUM(VALOR) FROM T").AsInteger(), 30);
}

TEST_F(Plsql, FailingBlockThroughTheSessionUndoesItsOwnWork) {
  s->StartTransaction();
  s->Execute("UPDATE T SET VALOR = 1 WHERE ID = 1");
  EXPECT_THROW(
      s->Execute("BEGIN UPDATE T SET VALOR = 2 WHERE ID = 2; RAISE_APPLICATION_ERROR(-20000, 'x'); END;"),
      EDatabaseError);
  EXPECT_TRUE(s->InTransaction());
  EXPECT_EQ(One("SELECT VALOR FROM T WHERE ID = 2").AsInteger(), 20);
  EXPECT_EQ(One("SELECT VALOR FROM T WHERE ID = 1").AsInteger(), 1);
  s->Rollback();
}

TEST_F(Plsql, PackageCallsWithInAndOutArguments) {
  using namespace db::oracle;
  Packages::Instance().RegisterProcedure("TESTE.PKG_CALC.DOBRA",
                                         {ParamMode::In, ParamMode::Out, ParamMode::InOut},
                                         [](Session& se, PackageArgs& a) {
                                           a[1] = Variant(a[0].AsInteger() * 2);
                                           a[2] = Variant(a[2].AsString() + se.UserName());
                                           return Variant();
                                         });
  Packages::Instance().RegisterFunction(
      "TESTE.PKG_CALC.SOMA", {ParamMode::In, ParamMode::In},
      [](Session&, PackageArgs& a) { return Variant(a[0].AsInteger() + a[1].AsInteger()); });
  auto out =
      Run("DECLARE d NUMBER; t VARCHAR2(20) := 'user:'; BEGIN\n"
          "  teste.pkg_calc.dobra(21, d, t);\n"
          "  :d := d; :t := t;\n"
          "  :s := TESTE.Pkg_Calc.Soma(d, 8);\n"
          "  teste.pkg_calc.dobra(1, :o, :io);\n"
          "END;",
          {{"io", "x"}});
  EXPECT_EQ(Out(out, "d").AsInteger(), 42);
  EXPECT_EQ(Out(out, "t"), Variant("user:ANA"));
  EXPECT_EQ(Out(out, "s").AsInteger(), 50);
  EXPECT_EQ(Out(out, "o").AsInteger(), 2);
  EXPECT_EQ(Out(out, "io"), Variant("xANA"));
  EXPECT_EQ(ErrorOf("BEGIN\n  teste.pkg_nada.faz(1);\nEND;"),
            "ORA-06550: line 2, column 3:\nPLS-00201: identifier 'TESTE.PKG_NADA.FAZ' must be declared");
  EXPECT_EQ(ErrorOf("BEGIN teste.pkg_calc.dobra(1, 2, :x); END;"),
            "ORA-06550: line 1, column 31:\nPLS-00363: expression cannot be used as an assignment target");
}

TEST_F(Plsql, SyntaxErrorsAreReportedBeforeAnythingRuns) {
  std::string e = ErrorOf("BEGIN\n  UPDATE T SET VALOR = 0;\n  IF 1 = 1 THEN NULL;\nEND;");
  EXPECT_EQ(e.rfind("ORA-06550: line 4, column 4:\nPLS-00103: Encountered the symbol \";\"", 0), 0u) << e;
  EXPECT_EQ(One("SELECT SUM(VALOR) FROM T").AsInteger(), 60);
  EXPECT_EQ(ErrorOf("BEGIN SELECT 1 FROM T; END;"),
            "ORA-06550: line 1, column 7:\nPLS-00428: an INTO clause is expected in this SELECT statement");
}

TEST_F(Plsql, NumericRangeLoopAndSqlRowcount) {
  auto out =
      Run("DECLARE s NUMBER := 0; BEGIN\n"
          "  FOR i IN 1..4 LOOP s := s + i; END LOOP;\n"
          "  FOR i IN REVERSE 1..2 LOOP :ultimo := i; END LOOP;\n"
          "  UPDATE T SET VALOR = VALOR WHERE ID < 3;\n"
          "  :linhas := SQL%ROWCOUNT;\n"
          "  IF SQL%FOUND THEN :s := s; END IF;\n"
          "END;");
  EXPECT_EQ(Out(out, "s").AsInteger(), 10);
  EXPECT_EQ(Out(out, "ultimo").AsInteger(), 1);
  EXPECT_EQ(Out(out, "linhas").AsInteger(), 2);
}

TEST_F(Plsql, ExitLeavesTheInnermostLoopOnly) {
  auto out =
      Run("DECLARE n NUMBER := 0; nulo NUMBER; BEGIN\n"
          "  FOR reg IN (SELECT ID FROM T ORDER BY ID DESC) LOOP\n"
          "    :primeiro := reg.ID;\n"
          "    EXIT;\n"
          "  END LOOP;\n"
          "  FOR i IN 1..3 LOOP\n"
          "    FOR j IN 1..10 LOOP\n"
          "      EXIT WHEN j > i;\n"
          "      EXIT WHEN nulo > 0;\n"
          "      n := n + 1;\n"
          "    END LOOP;\n"
          "  END LOOP;\n"
          "  :pares := n;\n"
          "  FOR i IN 1..5 LOOP\n"
          "    BEGIN\n"
          "      :ultimo := i;\n"
          "      IF i = 2 THEN EXIT; END IF;\n"
          "    EXCEPTION WHEN OTHERS THEN :ultimo := -1;\n"
          "    END;\n"
          "  END LOOP;\n"
          "END;");
  EXPECT_EQ(Out(out, "primeiro").AsInteger(), 3);
  // Each inner loop stops when j passes i (a NULL condition never stops it): 1 + 2 + 3.
  EXPECT_EQ(Out(out, "pares").AsInteger(), 6);
  // An EXIT inside a block of the loop leaves the loop; no handler takes it.
  EXPECT_EQ(Out(out, "ultimo").AsInteger(), 2);
}

TEST_F(Plsql, ExitOutsideALoopIsRefusedBeforeAnythingRuns) {
  EXPECT_EQ(ErrorOf("BEGIN\n  UPDATE T SET VALOR = 0;\n  EXIT;\nEND;"),
            "ORA-06550: line 3, column 3:\n"
            "PLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop");
  EXPECT_EQ(One("SELECT SUM(VALOR) FROM T").AsInteger(), 60);
}

}  // namespace
