// Table functions in FROM: TABLE(SCHEMA.PKG.NAME(args)) with literals, binds and columns of
// the tables before it, declared column types, and the routine's failures.
#include "DialectFixture.h"
#include "db/EDatabaseError.h"

namespace dialect_test {
namespace {

// LINHAS(n, prefix): rows 1..n with the prefix + the name of company N (NULL when none) and a
// day per row; n = 99 fails as a server routine does.
void RegisterLinhas() {
  db::oracle::Packages::Instance().RegisterTableFunction(
      "VESKA_VEN.PKG_TESTE.LINHAS", {{"N", "NUMBER(10)"}, {"NOME", "VARCHAR2(60)"}, {"DIA", "DATE"}}, 2,
      [](db::Session& s, const db::oracle::PackageArgs& a) {
        if (!a[0].IsNull() && a[0].AsInteger() == 99) throw db::EDatabaseError("ORA-20001: Linhas demais");
        db::oracle::TableRows rows;
        const int64_t n = a[0].IsNull() ? 0 : a[0].AsInteger();
        for (int64_t i = 1; i <= n; ++i) {
          auto st = s.Prepare("SELECT RAZAO_SOCIAL FROM VESKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :c");
          st->Bind({{"c", db::Variant(i)}});
          db::Variant nome = st->Step() ? st->Column(0) : db::Variant();
          st->Reset();
          if (!nome.IsNull()) nome = db::Variant(a[1].AsString() + nome.AsString());
          rows.push_back({db::Variant(i), nome, db::Variant::DateTime(Day(2026, 12, static_cast<int>(i)))});
        }
        return rows;
      });
}

class TableFunction : public DialectFixture {
 protected:
  void SetUp() override {
    RegisterLinhas();
    DialectFixture::SetUp();
  }
};

TEST_F(TableFunction, RowsComeFromTheRoutineWithTheArgumentsOfEachRun) {
  auto st = S().Prepare(
      "SELECT T.N, T.NOME, T.DIA FROM TABLE(VESKA_VEN.PKG_TESTE.LINHAS(:qtde, :prefixo)) T "
      "WHERE T.N > 1 ORDER BY T.N DESC");
  auto run = [&](int qtde, const char* prefixo) {
    st->Bind({{"qtde", qtde}, {"prefixo", prefixo}});
    Rows rows;
    while (st->Step()) rows.push_back({Show(st->Column(0)), Show(st->Column(1)), Show(st->Column(2))});
    st->Reset();
    return rows;
  };
  EXPECT_EQ(run(4, "> "), (Rows{{"4", "NULL", "D:2026-12-04 00:00:00"},
                                {"3", "> VORSENA LTDA", "D:2026-12-03 00:00:00"},
                                {"2", "> FRIGORIFICO DOIS", "D:2026-12-02 00:00:00"}}));
  // The same prepared query with other binds runs the routine again.
  EXPECT_EQ(run(2, "# "), (Rows{{"2", "# FRIGORIFICO DOIS", "D:2026-12-02 00:00:00"}}));
  EXPECT_EQ(run(0, ""), Rows{});
}

TEST_F(TableFunction, NamesIgnoreCaseAndStarGivesTheDeclaredColumnsOnly) {
  auto st = S().Prepare("select * from table(veska_ven.pkg_teste.linhas(1, 'x '))");
  ASSERT_EQ(st->ColumnCount(), 3);
  EXPECT_EQ(st->ColumnName(0), "N");
  EXPECT_EQ(st->ColumnName(1), "NOME");
  EXPECT_EQ(st->ColumnName(2), "DIA");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(Show(st->Column(1)), "x FRIGORIFICO UM");
  EXPECT_FALSE(st->Step());
  st->Reset();
  // Missing arguments are NULL; NULL rows of a function join like those of a table.
  EXPECT_EQ(Query(S(), "SELECT COUNT(*) FROM TABLE(VESKA_VEN.PKG_TESTE.LINHAS())"), (Rows{{"0"}}));
}

TEST_F(TableFunction, ArgumentsMayBeColumnsOfTheTablesBeforeIt) {
  EXPECT_EQ(Query(S(),
                  "SELECT E.CODIGO_EMPRESA, T.N, T.NOME FROM VESKA_FIS.EMPRESA E, "
                  "TABLE(VESKA_VEN.PKG_TESTE.LINHAS(E.CODIGO_EMPRESA - 1, E.UF || ':')) T "
                  "WHERE E.CODIGO_EMPRESA > 1 ORDER BY 1, 2"),
            (Rows{{"2", "1", "MT:FRIGORIFICO UM"},
                  {"3", "1", "GO:FRIGORIFICO UM"},
                  {"3", "2", "GO:FRIGORIFICO DOIS"}}));
}

TEST_F(TableFunction, FailuresReachTheCallerWithTheirTexts) {
  try {
    Query(S(), "SELECT * FROM TABLE(VESKA_VEN.PKG_TESTE.LINHAS(99, NULL))");
    ADD_FAILURE() << "no error";
  } catch (const db::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "ORA-20001: Linhas demais");
  }
  try {
    Query(S(), "SELECT * FROM TABLE(VESKA_VEN.PKG_TESTE.NAO_EXISTE(1))");
    ADD_FAILURE() << "no error";
  } catch (const db::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "ORA-00904: \"VESKA_VEN\".\"PKG_TESTE\".\"NAO_EXISTE\": invalid identifier");
  }
}

}  // namespace
}  // namespace dialect_test
