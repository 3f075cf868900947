// Errors, column types, the translation cache, sequences and per-session tables.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "DialectFixture.h"
#include "db/oracle/Translator.h"

namespace dialect_test {
namespace {

class Dialect : public DialectFixture {};

std::string ErrorOf(db::Session& s, const std::string& sql, const db::ParamValues& params = {}) {
  try {
    auto st = s.Prepare(sql);
    st->Bind(params);
    while (st->Step()) {
    }
  } catch (const db::EDatabaseError& e) {
    // The error carries the statement that failed, as the caller wrote it.
    EXPECT_EQ(e.Statement(), sql);
    return e.Message();
  }
  return "(no error)";
}

// The message of the error a block ends with, "(no error)" when it ends well.
std::string ErrorOfBlock(db::Session& s, const std::string& block) {
  try {
    s.Execute(block);
  } catch (const db::EDatabaseError& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST_F(Dialect, FailuresReachTheCallerWithOracleTexts) {
  struct {
    const char* sql;
    const char* message;
  } cases[] = {
      {"select * from veska_ven.nao_existe", "ORA-00942: table or view does not exist"},
      {"select * from nao_existe", "ORA-00942: table or view does not exist"},
      {"select coluna_x from veska_fis.empresa", "ORA-00904: \"COLUNA_X\": invalid identifier"},
      {"select e.coluna_x from veska_fis.empresa e", "ORA-00904: \"E\".\"COLUNA_X\": invalid identifier"},
      {"select from where", "ORA-00933: SQL command not properly ended"},
      {"select (1 from dual", "ORA-00907: missing right parenthesis"},
      {"select 'abc from dual", "ORA-01756: quoted string not properly terminated"},
      {"insert into veska_fis.empresa (codigo_empresa) values (null)",
       "ORA-01400: cannot insert NULL into (\"VESKA_FIS\".\"EMPRESA\".\"CODIGO_EMPRESA\")"},
      {"insert into veska_fis.empresa (codigo_empresa) values ('')",
       "ORA-01400: cannot insert NULL into (\"VESKA_FIS\".\"EMPRESA\".\"CODIGO_EMPRESA\")"},
      {"insert into veska_fis.empresa (codigo_empresa) values (1)",
       "ORA-00001: unique constraint (VESKA_FIS.EMPRESA.CODIGO_EMPRESA) violated"},
      {"select to_number('12a') from dual", "ORA-01722: invalid number"},
      {"insert into veska.clausula_in (chave, numero) values (1, :v)", "ORA-01722: invalid number"},
      {"select to_date('15/13/2026', 'DD/MM/YYYY') from dual", "ORA-01843: not a valid month"},
      {"select to_date('15/12/2026 10', 'DD/MM/YYYY') from dual",
       "ORA-01830: date format picture ends before converting entire input string"},
      {"select to_date('31/02/2026', 'DD/MM/YYYY') from dual",
       "ORA-01839: date not valid for month specified"},
      {"select to_date('aa/12/2026', 'DD/MM/YYYY') from dual",
       "ORA-01858: a non-numeric character was found where a numeric was expected"},
      {"select veska.nao_existe.seq.nextval from dual", "ORA-00933: SQL command not properly ended"},
      {"select veska.sq_nao_existe.nextval from dual", "ORA-02289: sequence does not exist"},
      {"select veska_pcp.sq_numero_caixa.currval from dual",
       "ORA-08002: sequence VESKA_PCP.SQ_NUMERO_CAIXA.CURRVAL is not yet defined in this session"},
      {"select veska.pkg_nao_existe.f(1) from dual",
       "ORA-00904: \"VESKA.PKG_NAO_EXISTE.F\": invalid identifier"},
      {"select p.sequencial_pedido from veska_ven.pedido p, veska_ven.entidade e "
       "where p.id_entidade(+) = e.id_entidade(+)",
       "ORA-01468: a predicate may reference only one outer-joined table"},
      {"select 1 from veska_ven.pedido p, veska_ven.entidade e "
       "where p.id_entidade(+) = e.id_entidade and e.ativa = p.codigo_empresa(+) and e.id_entidade(+) = "
       "p.valor",
       "ORA-01416: two tables cannot be outer-joined to each other"},
      {"create sequence veska_pcp.sq_numero_caixa", "ORA-00955: name is already used by an existing object"},
      {"select 1 from veska_fis.empresa m, , veska_ven.pedido p where m.codigo_empresa = p.codigo_empresa(+)",
       "ORA-00903: invalid table name"},
      {"select 1 where m.a(+) = 1 from veska_fis.empresa m", "ORA-00933: SQL command not properly ended"},
      {"select WHERE(+)FROM l", "ORA-00933: SQL command not properly ended"},
      // Clauses out of their order, with a ROWNUM limit or an outer join to move.
      {"select 1 from veska_fis.empresa m order by 1 where (m.codigo_empresa = 1) and rownum < 5",
       "ORA-00933: SQL command not properly ended"},
      {"select 1 from veska_fis.empresa m, veska_ven.pedido p order by 1 where m.codigo_empresa = "
       "p.codigo_empresa(+)",
       "ORA-00933: SQL command not properly ended"},
      {"select 1 from veska_fis.empresa m group by 1 where rownum < 5",
       "ORA-00933: SQL command not properly ended"},
      {"select 1 from veska_fis.empresa m order by 1 having count(*) > 0 and rownum < 5",
       "ORA-00933: SQL command not properly ended"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(S(), c.sql, {{"v", "abc"}}), c.message) << c.sql;
}

TEST_F(Dialect, ColumnsTakeDeclaredTypesAndTheHintsOfExpressions) {
  auto st = S().Prepare(
      "SELECT SYSDATE \"Data\", P.DATA_PEDIDO, TRUNC(SYSDATE) - 3 D3, TO_CHAR(P.VALOR) V, P.VALOR, "
      "E.NOME \"Código Entidade\", RPAD(' ', 30) CAMPO, NVL(P.DATA_PEDIDO, SYSDATE) D4, TRUNC(P.DATA_PEDIDO) "
      "D5, "
      "P.DATA_PEDIDO + 1 D6, TRUNC(DATA_PEDIDO, 'MM') D7 "
      "FROM VESKA_VEN.PEDIDO P, VESKA_VEN.ENTIDADE E WHERE P.ID_ENTIDADE = E.ID_ENTIDADE(+) "
      "AND P.SEQUENCIAL_PEDIDO = 100");
  ASSERT_TRUE(st->Step());
  std::vector<std::string> names;
  for (int i = 0; i < st->ColumnCount(); ++i) names.push_back(st->ColumnName(i));
  EXPECT_EQ(names, (std::vector<std::string>{"Data", "DATA_PEDIDO", "D3", "V", "VALOR", "Código Entidade",
                                             "CAMPO", "D4", "D5", "D6", "D7"}));
  using db::FieldType;
  EXPECT_EQ(st->ColumnType(0), FieldType::DateTime);
  EXPECT_EQ(st->ColumnType(1), FieldType::DateTime);
  EXPECT_EQ(st->ColumnType(2), FieldType::DateTime);
  EXPECT_EQ(st->ColumnType(3), FieldType::String);
  EXPECT_EQ(st->ColumnType(4), FieldType::BCD);
  EXPECT_EQ(st->ColumnType(5), FieldType::String);
  EXPECT_EQ(st->ColumnType(6), FieldType::String);
  for (int i = 7; i <= 10; ++i) EXPECT_EQ(st->ColumnType(i), FieldType::DateTime) << i;
  EXPECT_EQ(st->Column(9).AsDateTime(), Day(2026, 12, 11));
  EXPECT_EQ(st->Column(10).AsDateTime(), Day(2026, 12, 1));
  EXPECT_EQ(st->Column(3).AsString(), "10,5");
  EXPECT_EQ(st->Column(1).AsDateTime(), Day(2026, 12, 10));
  st->Reset();

  // Columns without an alias keep the names Oracle gives them, whatever their translation.
  auto plain = S().Prepare(
      "select sysdate, user, count(*), nvl(max(nome), 'x'), nome || '!', e.id_entidade, e.* "
      "from veska_ven.entidade e group by e.id_entidade, e.ativa, e.nome, e.criada");
  names.clear();
  for (int i = 0; i < plain->ColumnCount(); ++i) names.push_back(plain->ColumnName(i));
  EXPECT_EQ(names, (std::vector<std::string>{"SYSDATE", "USER", "COUNT(*)", "NVL(MAX(NOME),'X')", "NOME||'!'",
                                             "ID_ENTIDADE", "ID_ENTIDADE", "ATIVA", "NOME", "CRIADA"}));
}

// Text bound into NUMBER and DATE columns converts as Oracle converts it; text columns keep it as
// it is (held to their length, see OracleRulesTest).
TEST_F(Dialect, TextBoundIntoAColumnConvertsByTheColumnsType) {
  const std::string insert =
      "INSERT INTO VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF, PESO, TIPO_DOCUMENTO) "
      "VALUES (:ID, :SIF, :PESO, :TIPO)";
  S().Execute(insert, {{"ID", "77"}, {"SIF", "0012"}, {"PESO", "1,5"}, {"TIPO", "N"}});
  const std::string check =
      "select id_lote_entrada + 1, codigo_sif, peso * 2, tipo_documento from veska_pcp.lote_entrada "
      "where id_lote_entrada = 77";
  EXPECT_EQ(Query(S(), check), (Rows{{"78", "0012", "3", "N"}}));
  const std::string update =
      "UPDATE VESKA_PCP.LOTE_ENTRADA SET CODIGO_SIF = :SIF, PESO = :PESO WHERE ID_LOTE_ENTRADA = 77";
  S().Execute(update, {{"SIF", "007"}, {"PESO", "2,25"}});
  EXPECT_EQ(Query(S(), check), (Rows{{"78", "007", "4.5", "N"}}));
  EXPECT_THROW(S().Execute(update, {{"SIF", "x"}, {"PESO", "2,2x"}}), db::EDatabaseError);
  auto wrapped = [](const std::string& sql) {
    size_t n = 0;
    for (size_t at = sql.find("kb_cv("); at != std::string::npos; at = sql.find("kb_cv(", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(wrapped(dialect_->Translate(insert)->sql), 4u);
  EXPECT_EQ(wrapped(dialect_->Translate(update)->sql), 2u);
}

// Numbers and dates bound into NUMBER and DATE columns go to SQLite as they are: only a text is
// converted (when it is bound), with the same results and failures as in SQL. A name used twice
// converts by the column of each use.
TEST_F(Dialect, OnlyTextsBoundIntoNumbersAndDatesAreConverted) {
  const std::string insert =
      "INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) VALUES (:C, :N, :D, :T)";
  auto st = S().Prepare(insert);
  EXPECT_EQ(std::string(sqlite3_sql(st->Handle())).find("kb_cv"), std::string::npos)
      << sqlite3_sql(st->Handle());
  struct {
    db::ParamValues values;
    std::vector<std::string> row;
  } cases[] = {
      {{{"C", 1}, {"N", 2.5}, {"D", db::Variant::DateTime(Day(2026, 12, 10, 8, 30))}, {"T", "0012"}},
       {"1", "2.5", "D:2026-12-10 08:30:00", "0012"}},
      {{{"C", "2"}, {"N", "1,5"}, {"D", "11/12/2026"}, {"T", "007"}},
       {"2", "1.5", "D:2026-12-11 00:00:00", "007"}},
      {{{"C", "3"}, {"N", ""}, {"D", db::Variant()}, {"T", 7}}, {"3", "NULL", "NULL", "7"}},
      {{{"C", int64_t{4}}, {"N", "0012"}, {"D", db::Variant::DateTime(Day(2026, 1, 2))}, {"T", ""}},
       {"4", "12", "D:2026-01-02 00:00:00", "NULL"}},
  };
  for (const auto& c : cases) {
    st->Bind(c.values);
    while (st->Step()) {
    }
    st->Reset();
    const std::string key = c.row[0];
    EXPECT_EQ(Query(S(), "select chave, numero, data, caracter from veska.clausula_in where chave = " + key),
              (Rows{c.row}))
        << key;
  }
  EXPECT_EQ(ErrorOf(S(), insert, {{"C", 5}, {"N", "2,2x"}, {"D", 1.0}, {"T", "x"}}),
            "ORA-01722: invalid number");
  const std::string badDate = ErrorOf(S(), "select to_date('32/12/2026') from dual");
  EXPECT_EQ(badDate.rfind("ORA-", 0), 0u) << badDate;
  EXPECT_EQ(ErrorOf(S(), insert, {{"C", 5}, {"N", 1}, {"D", "32/12/2026"}, {"T", "x"}}), badDate);
  EXPECT_EQ(Query(S(), "select count(*) from veska.clausula_in where chave = 5"), (Rows{{"0"}}));

  // Without a column list the binds convert by their position in the table.
  S().Execute("INSERT INTO VESKA.CLAUSULA_IN VALUES (:C, :N, :D, :T)",
              {{"C", 8}, {"N", "3,5"}, {"D", 2.0}, {"T", 9}});
  EXPECT_EQ(Query(S(), "select numero, data, caracter from veska.clausula_in where chave = 8"),
            (Rows{{"3.5", "D:1900-01-01 00:00:00", "9"}}));

  S().Execute("INSERT INTO VESKA.CLAUSULA_IN (CHAVE, NUMERO, CARACTER) VALUES (:K, :V, :v)",
              {{"K", 6}, {"V", "0012"}});
  S().Execute("UPDATE VESKA.CLAUSULA_IN SET NUMERO = :V WHERE CARACTER = :V AND CHAVE = 6", {{"V", "0012"}});
  S().Execute("UPDATE VESKA.CLAUSULA_IN SET CHAVE = :V, CARACTER = :V WHERE CHAVE = 6", {{"V", "0007"}});
  EXPECT_EQ(Query(S(), "select chave, numero, caracter from veska.clausula_in where chave = 7"),
            (Rows{{"7", "12", "0007"}}));
}

TEST_F(Dialect, RowIdIsTextUsableInALaterStatement) {
  Rows r =
      Query(S(), "select rowid, e.rowid, razao_social from veska_fis.empresa e where codigo_empresa = 2");
  ASSERT_EQ(r.size(), 1u);
  auto st = S().Prepare("select rowid from veska_fis.empresa where codigo_empresa = 2");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->ColumnName(0), "ROWID");
  EXPECT_EQ(st->Column(0).Type(), db::VarType::String);
  std::string rowid = st->Column(0).AsString();
  st->Reset();
  EXPECT_EQ(r[0][0], rowid);
  EXPECT_EQ(Query(S(), "select razao_social from veska_fis.empresa where rowid = :x", {{"x", rowid}}),
            (Rows{{"FRIGORIFICO DOIS"}}));
}

TEST_F(Dialect, TranslationsKeepCommentsAndAreCachedPerText) {
  const std::string sql =
      "SELECT * FROM (\nselect /*PRG# 1234*/ nome from veska_ven.entidade -- a linha\n)\n/* Clausula WHERE "
      "*/\n"
      "/* Clausula ORDER BY */\nORDER BY \"NOME\"";
  auto t = dialect_->Translate(sql);
  EXPECT_NE(t->sql.find("/*PRG# 1234*/"), std::string::npos);
  EXPECT_NE(t->sql.find("-- a linha\n"), std::string::npos);
  EXPECT_NE(t->sql.find("\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"NOME\""),
            std::string::npos)
      << t->sql;
  EXPECT_EQ(dialect_->Translate(sql).get(), t.get());

  // Label worker threads share the session and so the cache.
  std::vector<std::thread> threads;
  std::vector<const db::Translation*> seen(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 200; ++k) {
        auto x = dialect_->Translate("select " + std::to_string(k) + " from dual");
        if (k == 7) seen[static_cast<size_t>(i)] = x.get();
      }
    });
  for (auto& th : threads) th.join();
  for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST_F(Dialect, OuterJoinsBecomeLeftJoinsInDependencyOrder) {
  auto t = db::oracle::TranslateSql(
      "select 1 from veska_fis.empresa m, veska_ven.entidade e, veska_ven.pedido p "
      "where e.ativa = m.codigo_empresa(+) and p.id_entidade = e.id_entidade(+) and m.uf(+) = 'MS'");
  size_t p = t->sql.find("\"VESKA_VEN.PEDIDO\" p");
  size_t e = t->sql.find("LEFT JOIN \"VESKA_VEN.ENTIDADE\" e ON");
  size_t m =
      t->sql.find("LEFT JOIN \"VESKA_FIS.EMPRESA\" m ON (e.ativa = m.codigo_empresa) AND (m.uf = 'MS')");
  ASSERT_NE(p, std::string::npos) << t->sql;
  ASSERT_NE(e, std::string::npos) << t->sql;
  ASSERT_NE(m, std::string::npos) << t->sql;
  EXPECT_LT(p, e);
  EXPECT_LT(e, m);
  EXPECT_EQ(t->sql.find("WHERE"), std::string::npos) << t->sql;
}

// The rewrites that move a block's clauses, put names after FROM items and marks after ORDER BY
// items, and drop a terminator, written out whole: the text is exactly what SQLite gets.
TEST(DialectText, RewrittenBlocksComeOutWhole) {
  struct Case {
    const char* sql;
    const char* expected;
  };
  const Case cases[] = {
      // The joins make the FROM clause longer than the WHERE it replaces; GROUP BY, HAVING and
      // ORDER BY follow it.
      {"select p.a, e.b from veska_ven.pedido p, veska_ven.entidade e where p.id = e.id(+) and "
       "e.ativa(+) = 1 group by p.a, e.b having count(*) > 0 order by p.a desc, e.b",
       "select p.a \"A\", e.b \"B\" from \"VESKA_VEN.PEDIDO\" p LEFT JOIN \"VESKA_VEN.ENTIDADE\" e ON (p.id "
       "= e.id) AND "
       "(e.ativa = 1) group by p.a, e.b having count(*) > 0 order by p.a desc NULLS FIRST, e.b NULLS LAST"},
      // A table without an alias gets its name; conditions stay in the WHERE; the ROWNUM limit goes
      // inside and the ORDER BY outside.
      {"SELECT P.A FROM VESKA_VEN.PEDIDO P, VESKA_FIS.EMPRESA WHERE P.C = EMPRESA.C(+) AND P.X = 1 AND "
       "P.Y BETWEEN 1 AND 2 AND ROWNUM <= 5 ORDER BY P.A",
       "SELECT * FROM (WITH kb_rownum AS MATERIALIZED (SELECT P.A FROM \"VESKA_VEN.PEDIDO\" P LEFT JOIN "
       "\"VESKA_FIS.EMPRESA\" EMPRESA ON (P.C = EMPRESA.C) WHERE P.X = 1 AND P.Y BETWEEN 1 AND 2 LIMIT ( 5)) "
       "SELECT * FROM kb_rownum) ORDER BY A NULLS LAST"},
      {"select a || b || c, x / y from veska.t t order by 1 nulls first, 2 desc",
       "select kb_concat(a, b, c) \"A||B||C\", x * 1.0 / kb_divisor(y) \"X/Y\" from \"VESKA.T\" t order by 1 "
       "nulls "
       "first, 2 "
       "desc NULLS FIRST"},
      {"delete veska_pcp.pallet where id_pallet = 1; -- done\n",
       "delete FROM \"VESKA_PCP.PALLET\" where id_pallet = 1 -- done\n"},
      {"select \"A\"\"b\" , 'it''s' from dual /",
       "select \"A\"\"b\" , 'it''s' \"'IT''S'\" from (SELECT 'X' AS DUMMY) DUAL "},
  };
  for (const Case& c : cases) EXPECT_EQ(db::oracle::TranslateSql(c.sql)->sql, c.expected) << c.sql;
}

TEST_F(Dialect, SequencesDoNotRollBack) {
  auto next = [&] { return Query(S(), "select veska_pcp.sq_numero_caixa.nextval from dual")[0][0]; };
  S().StartTransaction();
  EXPECT_EQ(next(), "1");
  S().Execute(
      "insert into veska_pcp.lote_entrada (id_lote_entrada) values (veska_pcp.sq_numero_caixa.nextval)");
  S().Rollback();
  EXPECT_EQ(next(), "3");
  EXPECT_EQ(Query(S(), "select veska_pcp.sq_numero_caixa.currval from dual"), (Rows{{"3"}}));
  S().Execute("create sequence veska.sq_passo start with 10 increment by 5 maxvalue 20");
  // One value a row, however often the row names NEXTVAL.
  EXPECT_EQ(Query(S(), "select veska.sq_passo.nextval, veska.sq_passo.nextval from dual"),
            (Rows{{"10", "10"}}));
  EXPECT_EQ(Query(S(), "select veska.sq_passo.nextval from dual"), (Rows{{"15"}}));
  EXPECT_EQ(Query(S(), "select veska.sq_passo.nextval from dual"), (Rows{{"20"}}));
  EXPECT_EQ(ErrorOf(S(), "select veska.sq_passo.nextval from dual"),
            "ORA-08004: sequence exceeds MAXVALUE and cannot be instantiated");
  S().Execute("drop sequence veska.sq_passo");
  EXPECT_EQ(ErrorOf(S(), "select veska.sq_passo.nextval from dual"), "ORA-02289: sequence does not exist");
}

class DialectFile : public DialectFixture {
 protected:
  void SetUp() override {
    DialectFixture::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("kb_dialect_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "erp.db").string();
    auto s = db::Session::Open(path_, dialect_, "tester");
    Build(*s);
  }
  void TearDown() override {
    DialectFixture::TearDown();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(DialectFile, SequencesAreSharedByConnectionsAndProcessesAndNeverRepeat) {
  auto a = db::Session::Open(path_, dialect_, "a");
  auto b = db::Session::Open(path_, db::oracle::OracleDialect::Create(), "b");
  const std::string next = "select veska_pcp.sq_numero_caixa.nextval from dual";
  std::set<std::string> values;
  a->StartTransaction();
  for (int i = 0; i < 10; ++i) {
    values.insert(Query(*a, next)[0][0]);
    values.insert(Query(*b, next)[0][0]);
  }
  a->Rollback();
  EXPECT_EQ(values.size(), 20u);
  EXPECT_EQ(*values.begin(), "1");

  // Another process draws at the same time.
  std::string out = (dir_ / "child.txt").string();
  pid_t pid = fork();
  if (pid == 0) {
    int code = 0;
    try {
      auto c = db::Session::Open(path_, db::oracle::OracleDialect::Create(), "c");
      FILE* f = std::fopen(out.c_str(), "w");
      for (int i = 0; i < 25; ++i) std::fprintf(f, "%s\n", Query(*c, next)[0][0].c_str());
      std::fclose(f);
    } catch (...) {
      code = 1;
    }
    _exit(code);
  }
  std::vector<std::string> mine;
  for (int i = 0; i < 25; ++i) mine.push_back(Query(*a, next)[0][0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  FILE* f = std::fopen(out.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[64];
  std::vector<std::string> theirs;
  while (std::fgets(line, sizeof line, f)) theirs.emplace_back(std::string(line, std::strlen(line) - 1));
  std::fclose(f);
  ASSERT_EQ(theirs.size(), 25u);
  for (const auto& v : mine) EXPECT_TRUE(values.insert(v).second) << v;
  for (const auto& v : theirs) EXPECT_TRUE(values.insert(v).second) << v;
  EXPECT_EQ(values.size(), 70u);

  // A new process (here: after every connection is closed) goes on after every value handed out;
  // the values reserved and not handed out are skipped.
  a.reset();
  b.reset();
  auto c = db::Session::Open(path_, dialect_, "c");
  const std::string after = Query(*c, next)[0][0];
  EXPECT_TRUE(values.insert(after).second) << after;
  for (const auto& v : values) EXPECT_LE(std::stod(v), std::stod(after)) << v;

  // A process killed right after its first draw: the values it reserved are never handed out.
  pid_t killed = fork();
  if (killed == 0) {
    int code = 1;
    try {
      auto k = db::Session::Open(path_, db::oracle::OracleDialect::Create(), "k");
      FILE* kf = std::fopen(out.c_str(), "w");
      std::fprintf(kf, "%s\n", Query(*k, next)[0][0].c_str());
      std::fclose(kf);
      code = 0;
    } catch (...) {
    }
    _exit(code);  // no destructors: as a crash would leave it
  }
  waitpid(killed, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  f = std::fopen(out.c_str(), "r");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  std::fclose(f);
  const std::string theirsLast(line, std::strlen(line) - 1);
  EXPECT_TRUE(values.insert(theirsLast).second) << theirsLast;
  for (int i = 0; i < 45; ++i) {
    const std::string v = Query(*c, next)[0][0];
    EXPECT_TRUE(values.insert(v).second) << v;
  }
  c.reset();
  auto d = db::Session::Open(path_, dialect_, "d");
  for (int i = 0; i < 5; ++i) {
    const std::string v = Query(*d, next)[0][0];
    EXPECT_TRUE(values.insert(v).second) << v;
  }
}

TEST_F(DialectFile, TheScratchListBelongsToEachSession) {
  auto a = db::Session::Open(path_, dialect_, "a");
  auto b = db::Session::Open(path_, dialect_, "b");
  a->Execute("INSERT INTO VESKA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )",
             {{"CHAVE", 0}, {"DADOS", "7"}});
  EXPECT_EQ(Query(*a, "select numero from veska.clausula_in where chave = 0"), (Rows{{"7"}}));
  EXPECT_EQ(Query(*b, "select count(*) from veska.clausula_in"), (Rows{{"0"}}));
  a->Execute("insert into veska_fis.empresa (codigo_empresa) values (9)");
  EXPECT_EQ(Query(*b, "select count(*) from veska_fis.empresa where codigo_empresa = 9"), (Rows{{"1"}}));
}

TEST(DialectFormat, NumberAndDateModels) {
  using namespace db::oracle;
  Nls nls;
  struct {
    double v;
    const char* fmt;
    const char* out;
  } numbers[] = {
      {1234567.891, "FM999G999G990D00", "1.234.567,89"},
      {0, "FM990D00", "0,00"},
      {0, "999", "   0"},
      {-0.5, "FM999D99", "-,5"},
      {1.5, "FM999D99", "1,5"},
      {1, "FM999D99", "1,"},
      {1.5, "999D99", "   1,50"},
      {12, "S99", "+12"},
      {12, "99MI", "12 "},
      {-12, "99MI", "12-"},
      {1234.5, "9,999.99", " 1,234.50"},
      {42, "FM00000000", "00000042"},
  };
  for (const auto& c : numbers) EXPECT_EQ(FormatNumber(c.v, c.fmt, nls), c.out) << c.v << " " << c.fmt;
  EXPECT_EQ(NumberToText(0.5, nls), ",5");
  EXPECT_EQ(NumberToText(-1234.25, nls), "-1234,25");
  double d = DayNumber(2026, 3, 5, 14, 7, 9);
  EXPECT_EQ(FormatDate(d, "DD/MM/YYYY HH24:MI:SS"), "05/03/2026 14:07:09");
  EXPECT_EQ(FormatDate(d, "FMDD/MM/YY HH:MI PM"), "5/3/26 2:7 PM");
  EXPECT_EQ(FormatDate(d, "DD \"de\" Month"), "05 de Março    ");
  EXPECT_EQ(FormatDate(d, "DY MON DDD"), "QUI MAR 064");
  const double saturday = DayNumber(2026, 3, 7);
  EXPECT_EQ(FormatDate(saturday, "Dy|DY|dy|Day|DAY"), "Sáb|SÁB|sáb|Sábado|SÁBADO");
  EXPECT_EQ(FormatDate(d, "MONTH|month|FMMonth|Mon"), "MARÇO    |março    |Março|Mar");
  // Models of date elements alone that a number model could start with (D, MI) are dates; a
  // number model has a digit.
  for (const char* dateModel : {"DD", "D", "DDD", "MI", "FMDD", "DD MI"})
    EXPECT_FALSE(IsNumberFormat(dateModel)) << dateModel;
  for (const char* numberModel : {"99MI", "9D99", "FM0D0", "S9"})
    EXPECT_TRUE(IsNumberFormat(numberModel)) << numberModel;
  EXPECT_EQ(ParseDate("5-3-2026", "DD/MM/YYYY", 0), DayNumber(2026, 3, 5));
  EXPECT_EQ(ParseDate("05/MAR/26", "DD/MON/RR", 0), DayNumber(2026, 3, 5));
  EXPECT_EQ(ParseDate("14:07", "HH24:MI", DayNumber(2026, 7, 20)), DayNumber(2026, 7, 1, 14, 7));
  EXPECT_EQ(ParseDateDefault("05/03/2026 14:07:09", nls, 0), d);
  EXPECT_EQ(ParseNumber("1,5", nls), 1.5);
  EXPECT_EQ(ParseNumber(" 2.25 ", nls), 2.25);
  EXPECT_THROW(ParseNumber("1,5x", nls), db::EDatabaseError);
}

}  // namespace
}  // namespace dialect_test

namespace dialect_test {
namespace {

// Cut statements (an editor's half-typed filter, a damaged layout) fail with a database error,
// never with a crash.
// A translation's tokens point into the statement and into texts the thread keeps for its
// translations (upper case of names, rewritten names), reused by the next one: a statement that
// needs many times the first room, a failure after the names were rewritten, and the same texts
// again all come out as the statement alone does.
TEST(DialectText, TranslationsAfterLongOnesAndFailuresComeOutWhole) {
  const std::string unit =
      "select \"a\"\"b\" , lower_case_column_name_long from veska_ven.pedido p where "
      "nvl(p.some_lower_name, sysdate) = :bind_name";
  // The first block names its column in upper case, as Oracle does.
  const std::string alone =
      "select \"a\"\"b\" , lower_case_column_name_long \"LOWER_CASE_COLUMN_NAME_LONG\" from "
      "\"VESKA_VEN.PEDIDO\" "
      "p where coalesce(p.some_lower_name, kb_sysdate()) = :bind_name";
  const std::string later =
      "select \"a\"\"b\" , lower_case_column_name_long from \"VESKA_VEN.PEDIDO\" p where "
      "coalesce(p.some_lower_name, kb_sysdate()) = :bind_name";
  EXPECT_EQ(db::oracle::TranslateSql(unit)->sql, alone);
  std::string compound, expected;
  for (int i = 0; i < 2000; ++i) {
    compound += (i ? " UNION ALL " : "") + unit;
    expected += i ? " UNION ALL " + later : alone;
  }
  EXPECT_EQ(db::oracle::TranslateSql(compound)->sql, expected);
  EXPECT_THROW(db::oracle::TranslateSql("create sequence veska.sq_x increment by 0"), db::EDatabaseError);
  EXPECT_EQ(db::oracle::TranslateSql(unit)->sql, alone);
  EXPECT_EQ(db::oracle::TranslateSql(compound)->sql, expected);
}

TEST(DialectRobustness, CutStatementsFailCleanly) {
  std::vector<std::string> texts(std::begin(kSchema), std::end(kSchema));
  texts.insert(texts.end(), std::begin(kData), std::end(kData));
  texts.push_back(
      "SELECT ROWNUM, P.* FROM VESKA_VEN.PEDIDO P, VESKA_VEN.ENTIDADE E WHERE P.ID_ENTIDADE = "
      "E.ID_ENTIDADE(+) "
      "AND E.ATIVA(+) = 1 AND ROWNUM <= 3 ORDER BY DECODE(P.VALOR, NULL, 'a' || 'b', CASE WHEN 1 = 1 THEN 2 "
      "END) DESC");
  texts.push_back("DROP SEQUENCE VESKA.SQ_X");
  texts.push_back("TRUNCATE TABLE VESKA.T");
  texts.push_back("ALTER TABLE VESKA.T ADD (A NUMBER, B DATE DEFAULT SYSDATE)");
  texts.push_back("DELETE VESKA.CLAUSULA_IN WHERE CHAVE = :Chave");
  texts.push_back("SET ROLE VESKA_USER IDENTIFIED BY x");
  int translated = 0;
  for (const std::string& text : texts)
    for (size_t len = 0; len <= text.size(); len += 3) {
      try {
        db::oracle::TranslateSql(text.substr(0, len));
        ++translated;
      } catch (const db::EDatabaseError&) {
      }
    }
  EXPECT_GT(translated, 0);
}

}  // namespace
}  // namespace dialect_test

namespace dialect_test {
namespace {

// Arguments out of Oracle's ranges raise Oracle's errors instead of wrapping, indexing out of a
// table or converting a huge double to an integer.
TEST_F(Dialect, FunctionArgumentsOutOfRangeRaiseOracleErrors) {
  const char* kYear = "ORA-01841: (full) year must be between -4713 and +9999, and not be 0";
  const char* kOverflow = "ORA-01426: numeric overflow";
  const struct {
    const char* sql;
    const char* message;
  } cases[] = {
      {"select add_months(to_date('15/01/2026', 'DD/MM/YYYY'), -100000000) from dual", kYear},
      {"select add_months(to_date('15/01/2026', 'DD/MM/YYYY'), 1e30) from dual", kOverflow},
      {"select add_months(to_date('15/01/2026', 'DD/MM/YYYY'), 12 * 8000) from dual", kYear},
      {"select last_day(1e300) from dual", kYear},
      {"select to_char(sysdate + 1e12, 'DD/MM/YYYY') from dual", kYear},
      {"select trunc(sysdate - 1e9, 'MM') from dual", kYear},
      {"select round(1, 1e30) from dual", kOverflow},
      {"select chr(1e20) from dual", kOverflow},
      {"select substr('abc', 1e19) from dual", kOverflow},
      {"select lpad('x', 2000000000) from dual", "ORA-01489: result of string concatenation is too long"},
      {"select rpad('x', 1e18, 'ab') from dual", "ORA-01489: result of string concatenation is too long"},
      // Oracle's limits: 4,000 bytes in SQL (multi-byte pads count in bytes), 32,767 in PL/SQL.
      {"select lpad('x', 4001) from dual", "ORA-01489: result of string concatenation is too long"},
      {"select rpad('x', 2001, 'é') from dual", "ORA-01489: result of string concatenation is too long"},
      {"select length(rpad('x', 4000)) from dual", "(no error)"},
      {"select lpad('x', 1e30) from dual", kOverflow},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(S(), c.sql), c.message) << c.sql;

  // In a PL/SQL expression the limit is PL/SQL's; a statement inside a block is SQL.
  const struct {
    const char* block;
    const char* message;
  } blocks[] = {
      {"declare v varchar2(32767); begin v := lpad('x', 32767); end;", "(no error)"},
      {"declare v varchar2(32767); begin v := lpad('x', 32768); end;",
       "ORA-06502: PL/SQL: numeric or value error: character string buffer too small"},
      {"begin if length(rpad('x', 32768)) > 0 then null; end if; end;",
       "ORA-06502: PL/SQL: numeric or value error: character string buffer too small"},
      {"declare n number; begin select length(lpad('x', 5000)) into n from dual; end;",
       "ORA-01489: result of string concatenation is too long"},
  };
  for (const auto& b : blocks) EXPECT_EQ(ErrorOfBlock(S(), b.block), b.message) << b.block;

  // The same functions inside the ranges still answer.
  EXPECT_EQ(Query(S(),
                  "select to_char(add_months(to_date('31/01/2026', 'DD/MM/YYYY'), -13), 'DD/MM/YYYY'), "
                  "to_char(add_months(to_date('15/03/2026', 'DD/MM/YYYY'), -27), 'DD/MM/YYYY'), "
                  "length(lpad('x', 4000, 'ab')), rpad('ab', 5, 'xy'), round(1.25, 400) from dual"),
            (Rows{{"31/12/2024", "15/12/2023", "4000", "abxyx", "1.25"}}));
}

// A text that || or REPLACE builds is a VARCHAR2: beyond 4,000 bytes in SQL (32,767 in a PL/SQL
// expression) it raises Oracle's error before it is built, nested calls included; built from a
// CLOB's value (a text over the limit) it is a CLOB, as in Oracle.
TEST_F(Dialect, TextsThatConcatenationAndReplaceBuildKeepOraclesLimit) {
  const char* kTooLong = "ORA-01489: result of string concatenation is too long";
  const struct {
    const char* sql;
    const char* message;
  } cases[] = {
      {"select length(rpad('x', 2000) || rpad('y', 2000)) from dual", "(no error)"},
      {"select rpad('x', 4000) || 'y' from dual", kTooLong},
      {"select rpad('x', 2000) || rpad('y', 1999) || 12 from dual", kTooLong},
      {"select length(replace(rpad('x', 2000, 'x'), 'x', 'xx')) from dual", "(no error)"},
      {"select replace(rpad('x', 2001, 'x'), 'x', 'xx') from dual", kTooLong},
      {"select replace(rpad('a', 2001, 'a'), 'a', 'é') from dual", kTooLong},  // 4,002 bytes
      {"select replace(replace(rpad('x', 4000, 'x'), 'x', rpad('x', 4000, 'x')), 'x', rpad('x', 4000, 'x')) "
       "from dual",
       kTooLong},
      {"select replace(rpad('x', 4000, 'x') || 'y', 'x') from dual", kTooLong},
      // RPAD and LPAD alone: 4,000 bytes pass, one more does not (by bytes: 2,001 two-byte letters).
      {"select length(rpad('x', 4000)), length(lpad('x', 4000, 'ab')) from dual", "(no error)"},
      {"select rpad('x', 4001) from dual", kTooLong},
      {"select lpad('x', 4001, 'ab') from dual", kTooLong},
      {"select lpad('é', 2001, 'é') from dual", kTooLong},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(S(), c.sql), c.message) << c.sql;
  // Exactly 4,000 bytes pass.
  std::string ac;
  for (int i = 0; i < 2000; ++i) ac += "ac";
  EXPECT_EQ(Query(S(), "select replace(rpad('ab', 4000, 'ab'), 'b', 'c') || '' from dual"), (Rows{{ac}}));

  const struct {
    const char* block;
    const char* message;
  } blocks[] = {
      {"declare v varchar2(32767); begin v := rpad('x', 20000) || rpad('y', 12767); end;", "(no error)"},
      {"declare v varchar2(32767); begin v := rpad('x', 20000) || rpad('y', 12768); end;",
       "ORA-06502: PL/SQL: numeric or value error: character string buffer too small"},
      {"declare v varchar2(32767); begin v := replace(rpad('x', 20000, 'x'), 'x', 'xy'); end;",
       "ORA-06502: PL/SQL: numeric or value error: character string buffer too small"},
      {"declare n number; begin select length(rpad('x', 3000) || rpad('y', 3000)) into n from dual; end;",
       kTooLong},
      // A PL/SQL expression's own limit, and SQL's inside a block.
      {"declare v varchar2(32767); begin v := rpad('x', 32767); v := lpad('x', 32767, 'ab'); end;",
       "(no error)"},
      {"declare v varchar2(32767); begin v := rpad('x', 32768); end;",
       "ORA-06502: PL/SQL: numeric or value error: character string buffer too small"},
      {"declare v varchar2(32767); begin v := lpad('x', 32768, 'ab'); end;",
       "ORA-06502: PL/SQL: numeric or value error: character string buffer too small"},
      {"declare v varchar2(32767); begin select rpad('x', 4001) into v from dual; end;", kTooLong},
  };
  for (const auto& b : blocks) EXPECT_EQ(ErrorOfBlock(S(), b.block), b.message) << b.block;

  // A CLOB's value of 10,000 characters.
  const std::string clob(10000, 'a');
  EXPECT_EQ(Query(S(), "select length(:c || 'b'), length(replace(:c, 'a', 'bb')) from dual", {{"c", clob}}),
            (Rows{{"10001", "20000"}}));
}

TEST_F(Dialect, NestingIsCappedBeforeTheStackIsAtRisk) {
  auto nested = [](int levels) {
    return "select " + std::string(static_cast<size_t>(levels), '(') + "1" +
           std::string(static_cast<size_t>(levels), ')') + " from dual";
  };
  EXPECT_EQ(Query(S(), nested(40)), (Rows{{"1"}}));
  EXPECT_EQ(ErrorOf(S(), nested(101)), "ORA-00900: invalid SQL statement (nested more than 100 levels deep)");
  EXPECT_EQ(ErrorOf(S(), nested(20000)),
            "ORA-00900: invalid SQL statement (nested more than 100 levels deep)");
  std::string calls = "select ";
  for (int i = 0; i < 20000; ++i) calls += "nvl(";
  calls += "1";
  for (int i = 0; i < 20000; ++i) calls += ", 2)";
  EXPECT_EQ(ErrorOf(S(), calls + " from dual"),
            "ORA-00900: invalid SQL statement (nested more than 100 levels deep)");

  auto blocks = [](int levels, const char* open, const char* close) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    s += "NULL;";
    for (int i = 0; i < levels; ++i) s += close;
    return s;
  };
  const std::string deepBegin = blocks(20000, "BEGIN ", " END;");
  const std::string deepIf = "BEGIN " + blocks(20000, "IF 1 = 1 THEN ", " END IF;") + " END;";
  for (const std::string& block : {deepBegin, deepIf}) {
    const std::string message = ErrorOf(S(), block);
    EXPECT_NE(message.find("PLS-00123: program too large (nested more than 200 levels deep)"),
              std::string::npos)
        << message.substr(0, 200);
  }
  EXPECT_EQ(ErrorOf(S(), blocks(150, "BEGIN ", " END;")), "(no error)");
}

}  // namespace
}  // namespace dialect_test
