// What the stand-in refuses or answers as Oracle does, where SQLite alone would take the statement
// or the value: each case gives Oracle's error or Oracle's result.
#include <string>

#include "DialectFixture.h"

namespace dialect_test {
namespace {

class OracleRules : public DialectFixture {};

// The message a statement fails with, "(no error)" when it runs.
std::string Outcome(db::Session& s, const std::string& sql, const db::ParamValues& params = {}) {
  try {
    s.Execute(sql, params);
  } catch (const db::EDatabaseError& e) {
    return e.Message();
  }
  return "(no error)";
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kTooLongSif =
    "ORA-12899: value too large for column \"VESKA_PCP\".\"LOTE_ENTRADA\".\"CODIGO_SIF\" (actual: 11, "
    "maximum: 10)";
const std::string kPrecision = "ORA-01438: value larger than specified precision allowed for this column";

// Texts are held to their column's length (bytes of UTF-8, or characters for a length declared in
// characters) and numbers to their precision, whatever writes them: a literal, a bind, an
// expression, INSERT ... SELECT or UPDATE.
TEST_F(OracleRules, ValuesBeyondTheirColumnAreRefused) {
  struct {
    std::string sql;
    db::ParamValues params;
    std::string outcome;
  } cases[] = {
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) values (50, 'ABCDEFGHIJK')",
       {},
       kTooLongSif},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) values (50, :s)",
       {{"s", "ABCDEFGHIJK"}},
       kTooLongSif},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) values (50, 'ABCDE' || :s)",
       {{"s", "FGHIJK"}},
       kTooLongSif},
      // Ten letters, eleven bytes.
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) values (50, :s)",
       {{"s", "ÁBCDEFGHIJ"}},
       kTooLongSif},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) values (50, 'ABCDEFGHIJ')",
       {},
       "(no error)"},
      {"insert into veska_pcp.lote_entrada values (51, 'ABCDEFGHIJK', 1, 1, 'N', 1)", {}, kTooLongSif},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) select 52, codigo_sif || 'ABCDEFG' "
       "from veska_pcp.lote_entrada where id_lote_entrada = 1",
       {},
       kTooLongSif},
      {"update veska_pcp.lote_entrada set codigo_sif = codigo_sif || :s where id_lote_entrada = 1",
       {{"s", "ABCDEFG"}},
       kTooLongSif},
      {"update veska_pcp.lote_entrada l set codigo_sif = :s where l.id_lote_entrada = 1",
       {{"s", "ABCDEFGHIJK"}},
       kTooLongSif},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, tipo_documento) values (53, 'NN')",
       {},
       "ORA-12899: value too large for column \"VESKA_PCP\".\"LOTE_ENTRADA\".\"TIPO_DOCUMENTO\" (actual: 2, "
       "maximum: 1)"},
      // A length in characters: forty letters of two bytes fit, forty-one do not.
      {"insert into veska_ven.entidade (id_entidade, nome) values (60, :n)",
       {{"n", Repeat("Ç", 40)}},
       "(no error)"},
      {"insert into veska_ven.entidade (id_entidade, nome) values (61, :n)",
       {{"n", Repeat("Ç", 41)}},
       "ORA-12899: value too large for column \"VESKA_VEN\".\"ENTIDADE\".\"NOME\" (actual: 41, maximum: 40)"},
      // NUMBER(10,3): seven whole digits; NUMBER(10): ten.
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, peso) values (54, 12345678)", {}, kPrecision},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, peso) values (54, :p)",
       {{"p", 12345678.5}},
       kPrecision},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, peso) values (54, :p)",
       {{"p", "-12345678"}},
       kPrecision},
      // Rounded to the scale first, then too large.
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, peso) values (54, 9999999.9996)",
       {},
       kPrecision},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, peso) values (54, 9999999.9994)",
       {},
       "(no error)"},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada) values (:id)",
       {{"id", int64_t{12345678901}}},
       kPrecision},
      {"update veska_pcp.lote_entrada set peso = peso * 1000000 where id_lote_entrada = 1", {}, kPrecision},
      // The rows of a compound query, each one held to the columns.
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) select 57, 'ABC' from dual "
       "union all select 58, 'ABCDEFGHIJK' from dual",
       {},
       kTooLongSif},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) select 57, null as sif from dual "
       "union select 58, 'ABCDE' || :s from dual",
       {{"s", "FGHIJK"}},
       kTooLongSif},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, peso) select 57, 1 from dual "
       "minus select id_lote_entrada * 10000000, peso * 10000000 from veska_pcp.lote_entrada",
       {},
       "(no error)"},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, peso) select id_lote_entrada + 56, peso * "
       "10000000 "
       "from veska_pcp.lote_entrada where id_lote_entrada = 1 intersect select 57, 10000000 * peso "
       "from veska_pcp.lote_entrada where id_lote_entrada = 1",
       {},
       kPrecision},
      // A compound query whose first block selects *, or that has an ORDER BY; a plain one with *.
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) select * from (select 57, "
       "'ABCDEFGHIJK' from dual) union all select 58, 'A' from dual",
       {},
       kTooLongSif},
      {"insert into veska_pcp.lote_entrada select * from veska_pcp.lote_entrada where id_lote_entrada = 1 "
       "union all select 59, 'ABCDEFGHIJK', 1, 1, 'N', 1 from dual",
       {},
       kTooLongSif},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) select 57 id, 'ABC' sif from dual "
       "union all select 58, 'ABCDEFGHIJK' from dual order by id",
       {},
       kTooLongSif},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, peso) select 57 id, 1 from dual "
       "union select 58, :p from dual order by 1 desc",
       {{"p", 12345678}},
       kPrecision},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) select * from (select 59, "
       "'ABCDEFGHIJK' from dual)",
       {},
       kTooLongSif},
      // Bound values at the edges of their column: the last that fits and the first that does not.
      {"insert into veska_pcp.lote_entrada (id_lote_entrada) values (:id)",
       {{"id", int64_t{9999999999}}},
       "(no error)"},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada) values (:id)",
       {{"id", int64_t{-9999999999}}},
       "(no error)"},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada) values (:id)",
       {{"id", int64_t{-10000000000}}},
       kPrecision},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, peso) values (55, :p)",
       {{"p", 9999999}},
       "(no error)"},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, peso) values (55, :p)",
       {{"p", -10000000}},
       kPrecision},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, peso) values (55, :p)",
       {{"p", 9999999.9994}},
       "(no error)"},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, peso) values (55, :p)",
       {{"p", -9999999.999}},
       "(no error)"},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, peso) values (55, :p)",
       {{"p", 9999999.9996}},
       kPrecision},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) values (56, :s)",
       {{"s", "ABCDEFGHIJ"}},
       "(no error)"},
      {"insert into veska_pcp.lote_entrada (id_lote_entrada, tipo_documento) values (56, :t)",
       {{"t", "NN"}},
       "ORA-12899: value too large for column \"VESKA_PCP\".\"LOTE_ENTRADA\".\"TIPO_DOCUMENTO\" (actual: 2, "
       "maximum: 1)"},
      {"insert into veska_ven.entidade (id_entidade, nome) values (62, :n)",
       {{"n", Repeat("Ç", 20) + Repeat("C", 20)}},
       "(no error)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Outcome(S(), c.sql, c.params), c.outcome) << c.sql;
    S().Execute("delete from veska_pcp.lote_entrada where id_lote_entrada >= 50");
    S().Execute("delete from veska_ven.entidade where id_entidade >= 60");
  }
  // Nothing refused was stored.
  EXPECT_EQ(Query(S(), "select codigo_sif from veska_pcp.lote_entrada where id_lote_entrada = 1"),
            (Rows{{"1234"}}));
}

// A NUMBER(p,s) value is stored rounded to its scale (half away from zero, as written in
// decimals), a NUMBER(p) value to a whole number; a CHAR value is filled with blanks.
TEST_F(OracleRules, NumbersAreRoundedToTheirScaleAndCharsFilled) {
  struct {
    const char* value;  // PESO NUMBER(10,3), ID NUMBER(10), written into the statement
    std::string peso, id;
  } literals[] = {
      {"1.0005", "1.001", "1"}, {"2.34549", "2.345", "2"},  {"-2.0005", "-2.001", "-2"},
      {"12.5", "12.5", "13"},   {"0.0004", "0", "0"},       {"1.0035", "1.004", "1"},
      {"0.0005", "0.001", "0"}, {"-0.0005", "-0.001", "0"}, {"-0.5", "-0.5", "-1"},
  };
  int id = 70;
  for (const auto& c : literals) {
    S().Execute("insert into veska_pcp.lote_entrada (id_lote_entrada, peso, sequencial_pedido) values (" +
                std::to_string(id) + ", " + c.value + ", " + c.value + ")");
    EXPECT_EQ(
        Query(S(), "select peso, sequencial_pedido from veska_pcp.lote_entrada where id_lote_entrada = " +
                       std::to_string(id)),
        (Rows{{c.peso, c.id}}))
        << c.value;
    ++id;
  }
  // The same numbers bound, as reals and as integers.
  struct {
    db::Variant value;
    std::string peso, id;
  } bound[] = {
      {1.0005, "1.001", "1"},   {-2.0005, "-2.001", "-2"}, {12.5, "12.5", "13"},
      {-12.5, "-12.5", "-13"},  {0.0004, "0", "0"},        {10.001, "10.001", "10"},
      {7.0, "7", "7"},          {int64_t{-7}, "-7", "-7"}, {999999.999, "999999.999", "1000000"},
      {-0.125, "-0.125", "0"},  {1.0035, "1.004", "1"},    {0.0005, "0.001", "0"},
      {-0.0005, "-0.001", "0"},
  };
  id = 90;
  for (const auto& c : bound) {
    S().Execute(
        "insert into veska_pcp.lote_entrada (id_lote_entrada, peso, sequencial_pedido) values (:i, :p, :q)",
        {{"i", id}, {"p", c.value}, {"q", c.value}});
    EXPECT_EQ(
        Query(S(), "select peso, sequencial_pedido from veska_pcp.lote_entrada where id_lote_entrada = " +
                       std::to_string(id)),
        (Rows{{c.peso, c.id}}))
        << c.value.AsString();
    ++id;
  }
  // Binds, numbers and texts, through the insert and the update.
  S().Execute(
      "insert into veska_pcp.lote_entrada (id_lote_entrada, peso, sequencial_pedido) values (:i, :p, :s)",
      {{"i", 80}, {"p", 2.34567}, {"s", "7,5"}});
  EXPECT_EQ(
      Query(S(), "select peso, sequencial_pedido from veska_pcp.lote_entrada where id_lote_entrada = 80"),
      (Rows{{"2.346", "8"}}));
  S().Execute(
      "update veska_pcp.lote_entrada set peso = :p, sequencial_pedido = sequencial_pedido / 3 "
      "where id_lote_entrada = 80",
      {{"p", "1,2345"}});
  EXPECT_EQ(
      Query(S(), "select peso, sequencial_pedido from veska_pcp.lote_entrada where id_lote_entrada = 80"),
      (Rows{{"1.235", "3"}}));
  S().Execute(
      "insert into veska_pcp.lote_entrada (id_lote_entrada, peso) select 81, sum(peso) / 7 "
      "from veska_pcp.lote_entrada where id_lote_entrada in (1, 2)");
  EXPECT_EQ(Query(S(), "select peso from veska_pcp.lote_entrada where id_lote_entrada = 81"),
            (Rows{{"4.393"}}));
  S().Execute(
      "insert into veska_pcp.lote_entrada (id_lote_entrada, peso, codigo_sif) select 83, 1.0005, null from "
      "dual "
      "union all select 84, -2.0005, 'S' from dual");
  EXPECT_EQ(Query(S(),
                  "select peso, codigo_sif from veska_pcp.lote_entrada where id_lote_entrada in (83, 84) "
                  "order by id_lote_entrada"),
            (Rows{{"1.001", "NULL"}, {"-2.001", "S"}}));

  // The same through a compound query with an ORDER BY, and one whose first block selects *.
  S().Execute(
      "insert into veska_pcp.lote_entrada (id_lote_entrada, peso, codigo_sif) select 85 id, 1.0005 peso, "
      "null "
      "from dual union all select 86, -2.0005, 'S' from dual order by id desc");
  S().Execute(
      "insert into veska_pcp.lote_entrada select * from (select 87, 'S', 2.34549, 1, 'N', 1 from dual) "
      "union select 88, null, 12.5, null, null, null from dual");
  EXPECT_EQ(
      Query(S(),
            "select id_lote_entrada, peso, '[' || tipo_documento || ']' from veska_pcp.lote_entrada "
            "where id_lote_entrada between 85 and 88 order by id_lote_entrada"),
      (Rows{{"85", "1.001", "[]"}, {"86", "-2.001", "[]"}, {"87", "2.345", "[N]"}, {"88", "12.5", "[]"}}));

  S().Execute("insert into veska_pcp.lote_entrada (id_lote_entrada, tipo_documento) values (82, :t)",
              {{"t", "N"}});
  S().Execute("update veska_fis.empresa set uf = 'S' where codigo_empresa = 1");
  EXPECT_EQ(Query(S(), "select '[' || uf || ']' from veska_fis.empresa where codigo_empresa = 1"),
            (Rows{{"[S ]"}}));
  EXPECT_EQ(
      Query(S(),
            "select '[' || tipo_documento || ']' from veska_pcp.lote_entrada where id_lote_entrada = 82"),
      (Rows{{"[N]"}}));
}

// Every exact half of the last decimal rounds away from zero, whether the nearest binary value of
// the number written lies above or below it (1.045 lies below), by literal and by a bound real:
// each half-cent of 0.005..19.995 into NUMBER(12,2) and each half-gram of 0.0005..19.9995 into
// NUMBER(10,3), and their negatives.
TEST_F(OracleRules, EveryHalfRoundsAwayFromZero) {
  struct Column {
    const char* table;
    const char* key;
    const char* column;
    int scale;
    int halves;
  } columns[] = {
      {"veska_ven.pedido", "sequencial_pedido", "valor", 2, 2000},
      {"veska_pcp.lote_entrada", "id_lote_entrada", "peso", 3, 20000},
  };
  // The decimal text of `units` of the scale's last decimal, with `half` a 5 after it.
  auto decimal = [](int64_t units, int scale, bool half) {
    const bool negative = units < 0;
    const int64_t magnitude = negative ? -units : units;
    int64_t unit = 1;
    for (int k = 0; k < scale; ++k) unit *= 10;
    std::string fraction = std::to_string(magnitude % unit);
    fraction.insert(0, static_cast<size_t>(scale) - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / unit) + "." + fraction + (half ? "5" : "");
  };
  for (const Column& c : columns) {
    const std::string insert = std::string("insert into ") + c.table + " (" + c.key + ", " + c.column + ") ";
    const std::string read = std::string("select ") + c.key + ", " + c.column + " from " + c.table +
                             " where " + c.key + " >= 1000";
    std::vector<std::pair<int64_t, std::string>> values;  // key, the half as written
    for (int64_t k = 0; k < c.halves; ++k) {
      values.emplace_back(1000 + 2 * k, decimal(k, c.scale, true));
      values.emplace_back(1001 + 2 * k, "-" + decimal(k, c.scale, true));
    }
    auto check = [&](const std::string& how) {
      auto st = S().Prepare(read);
      size_t seen = 0;
      while (st->Step()) {
        const int64_t key = st->Column(0).AsInteger();
        const int64_t k = (key - 1000) / 2;
        const std::string expected = decimal(key % 2 ? -(k + 1) : k + 1, c.scale, false);
        EXPECT_EQ(st->Column(1).AsFloat(), std::strtod(expected.c_str(), nullptr))
            << how << " " << c.column << " " << values[static_cast<size_t>(key - 1000)].second;
        ++seen;
      }
      st->Reset();
      EXPECT_EQ(seen, values.size()) << how;
      S().Execute(std::string("delete from ") + c.table + " where " + c.key + " >= 1000");
    };
    // Written into the statement: compound inserts of 500 rows each.
    for (size_t b = 0; b < values.size(); b += 500) {
      std::string sql = insert;
      for (size_t i = b; i < std::min(values.size(), b + 500); ++i)
        sql += (i > b ? " union all select " : "select ") + std::to_string(values[i].first) + ", " +
               values[i].second + " from dual";
      S().Execute(sql);
    }
    check("literal");
    // Bound as reals.
    auto st = S().Prepare(insert + "values (:k, :v)");
    for (const auto& [key, text] : values)
      st->Execute({{"k", key}, {"v", std::strtod(text.c_str(), nullptr)}});
    check("bound");
  }
}

// Grouping and names: what Oracle refuses of aggregates, GROUP BY, DISTINCT and double-quoted
// names (SQLite would read one row's column, or take "x" for a text).
TEST_F(OracleRules, GroupingAndNamesFollowOraclesRules) {
  const std::string single = "ORA-00937: not a single-group group function";
  const std::string notGrouped = "ORA-00979: not a GROUP BY expression";
  const std::string notSelected = "ORA-01791: not a SELECTed expression";
  struct {
    std::string sql;
    std::string outcome;
  } cases[] = {
      {"select codigo_sif, sum(peso) from veska_pcp.lote_entrada", single},
      {"select count(*), max(l.peso) - l.peso from veska_pcp.lote_entrada l", single},
      {"select codigo_sif, count(*) from veska_pcp.lote_entrada having count(*) > 1", single},
      {"select codigo_sif, sequencial_pedido, sum(peso) from veska_pcp.lote_entrada group by codigo_sif",
       notGrouped},
      {"select l.codigo_sif, trunc(p.data_pedido), sum(l.peso) from veska_pcp.lote_entrada l, "
       "veska_ven.pedido p "
       "where p.sequencial_pedido = l.sequencial_pedido group by l.codigo_sif, p.data_pedido",
       "(no error)"},
      {"select p.data_pedido, count(*) from veska_ven.pedido p group by trunc(p.data_pedido)", notGrouped},
      {"select nvl(codigo_sif, 'x') sif, count(*) from veska_pcp.lote_entrada group by sif",
       "ORA-00904: \"SIF\": invalid identifier"},
      {"select distinct codigo_sif from veska_pcp.lote_entrada order by peso", notSelected},
      {"select distinct l.codigo_sif sif from veska_pcp.lote_entrada l order by sif desc", "(no error)"},
      {"select distinct codigo_sif, peso from veska_pcp.lote_entrada l order by l.peso, 1", "(no error)"},
      {"select nvl(codigo_sif, 'x') sif from veska_pcp.lote_entrada where sif = 'x'",
       "ORA-00904: \"SIF\": invalid identifier"},
      {"select nvl(l.peso, 0) peso from veska_pcp.lote_entrada l where peso > 0 and (1 = 1 or sif2 = 1)",
       "ORA-00904: \"SIF2\": invalid identifier"},
      {"select nvl(l.peso, 0) peso from veska_pcp.lote_entrada l where peso > 0", "(no error)"},
      {"select \"sif\" from veska_pcp.lote_entrada", "ORA-00904: \"sif\": invalid identifier"},
      {"select id_lote_entrada from veska_pcp.lote_entrada where codigo_sif = \"1234\"",
       "ORA-00904: \"1234\": invalid identifier"},
      // A quoted name keeps its letter case: "codigo_sif" is no CODIGO_SIF.
      {"select \"codigo_sif\" from veska_pcp.lote_entrada", "ORA-00904: \"codigo_sif\": invalid identifier"},
      {"select l.\"Peso\" from veska_pcp.lote_entrada l", "ORA-00904: \"Peso\": invalid identifier"},
      {"select 1 from veska_pcp.lote_entrada where \"peso\" > 0", "ORA-00904: \"peso\": invalid identifier"},
      {"select \"v\" from (select 1 v from dual)", "ORA-00904: \"v\": invalid identifier"},
      {"select \"CODIGO_SIF\", l.\"PESO\" from veska_pcp.lote_entrada l where \"PESO\" > 0", "(no error)"},
      {"select \"V\", \"Nome\" from (select 1 v, 2 \"Nome\" from dual)", "(no error)"},
      // Forms Oracle takes: expressions of grouped columns, constants, binds, aggregates of anything,
      // subqueries and analytic functions.
      {"select codigo_sif || '-' || count(*), 1, :b, sysdate, upper(codigo_sif), "
       "(select count(*) from veska_ven.pedido) from veska_pcp.lote_entrada group by codigo_sif",
       "(no error)"},
      {"select count(*), sum(peso * 2), max(decode(codigo_sif, '1234', peso, 0)) from veska_pcp.lote_entrada",
       "(no error)"},
      {"select codigo_sif, sum(peso) over (partition by codigo_sif) from veska_pcp.lote_entrada",
       "(no error)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(S(), c.sql, {{"b", 1}}), c.outcome) << c.sql;
}

// What Oracle refuses of a statement's shape: names over 30 bytes (a server before 12.2) and IN
// lists over 1,000 expressions.
TEST_F(OracleRules, StatementsOracleRefusesAreRefused) {
  const std::string tooLong = "ORA-00972: identifier is too long";
  const std::string tooMany = "ORA-01795: maximum number of expressions in a list is 1000";
  const std::string name30 = "ABCDEFGHIJ_ABCDEFGHIJ_ABCDEFGH";
  auto list = [](int n) {
    std::string l;
    for (int i = 0; i < n; ++i) l += (i ? ", " : "") + std::to_string(i);
    return l;
  };
  struct {
    std::string sql;
    std::string outcome;
  } cases[] = {
      {"select 1 " + name30 + " from dual", "(no error)"},
      {"select 1 " + name30 + "X from dual", tooLong},
      {"select 1 \"" + name30 + "X\" from dual", tooLong},
      {"select 1 \"Descrição Motivo Devolução\" from dual", "(no error)"},  // 30 bytes
      {"select 1 \"Descrição Motivo Devoluções\" from dual", tooLong},      // 31 bytes
      {"select 1 from dual where 1 = :" + name30, "(no error)"},
      {"select 1 from dual where 1 = :" + name30 + "X", tooLong},
      {"update veska_pcp.lote_entrada set peso = 1 where id_lote_entrada = :" + name30 + "X", tooLong},
      {"select count(*) from veska_pcp.lote_entrada where id_lote_entrada in (" + list(1000) + ")",
       "(no error)"},
      {"select count(*) from veska_pcp.lote_entrada where id_lote_entrada in (" + list(1001) + ")", tooMany},
      {"select count(*) from veska_pcp.lote_entrada where id_lote_entrada not in (" + list(1001) + ")",
       tooMany},
      {"delete from veska_pcp.lote_entrada where id_lote_entrada in (" + list(1001) + ")", tooMany},
      {"select count(*) from veska_pcp.lote_entrada where id_lote_entrada in (" + list(1000) +
           ") or id_lote_entrada in (1000)",
       "(no error)"},
      {"select count(*) from veska_pcp.lote_entrada where (id_lote_entrada, peso) in ((1, 10.5), (2, 20.25))",
       "(no error)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(S(), c.sql, {{name30, 1}}), c.outcome) << c.sql;
}

// What SQLite takes and Oracle refuses, each with Oracle's code: SQLite's own syntax, values of
// mixed types where Oracle converts none, a text in arithmetic, a scalar subquery of two rows, a
// sequence where its value is not allowed, a division by zero, and ORDER BY or HAVING outside the
// groups of a grouped query. Beside each, what Oracle takes.
TEST_F(OracleRules, WhatOnlySqliteTakesIsRefused) {
  const std::string ended = "ORA-00933: SQL command not properly ended";
  const std::string fine = "(no error)";
  const auto invalid = [](const std::string& name) {
    return "ORA-00904: \"" + name + "\": invalid identifier";
  };
  const auto mixed = [](const std::string& expected, const std::string& got) {
    return "ORA-00932: inconsistent datatypes: expected " + expected + " got " + got;
  };
  const std::string unlike = "ORA-01790: expression must have same datatype as corresponding expression";
  const std::string twoRows = "ORA-01427: single-row subquery returns more than one row";
  const std::string sequence = "ORA-02287: sequence number not allowed here";
  const std::string zero = "ORA-01476: divisor is equal to zero";
  const std::string notGrouped = "ORA-00979: not a GROUP BY expression";
  const std::string seq = "veska_pcp.sq_numero_caixa";
  struct {
    std::string sql;
    std::string outcome;
  } cases[] = {
      // SQLite's syntax.
      {"select 1 from dual limit 1", ended},
      {"select id_lote_entrada from veska_pcp.lote_entrada where rownum <= 1 order by 1 limit :n", ended},
      {"select l.peso from veska_pcp.lote_entrada as l", ended},
      {"select l.peso from veska_pcp.lote_entrada l join veska_ven.pedido as p on p.sequencial_pedido = "
       "l.sequencial_pedido",
       ended},
      {"select l.peso as p from veska_pcp.lote_entrada l", fine},
      {"select 1 from dual where 1 == 1", "ORA-00936: missing expression"},
      {"select ifnull(codigo_sif, 'x') from veska_pcp.lote_entrada", invalid("IFNULL")},
      {"select iif(peso > 1, 1, 0) from veska_pcp.lote_entrada", invalid("IIF")},
      {"select group_concat(codigo_sif) from veska_pcp.lote_entrada", invalid("GROUP_CONCAT")},
      {"select 1", "ORA-00923: FROM keyword not found where expected"},
      {"select (select 1) from dual", "ORA-00923: FROM keyword not found where expected"},
      {"select 1 from dual union select 2", "ORA-00923: FROM keyword not found where expected"},
      {"insert into veska.clausula_in (chave) values (1), (2)", ended},
      {"insert into veska.clausula_in (chave) values (1)", fine},
      {"insert or replace into veska.clausula_in (chave) values (1)", "ORA-00925: missing INTO keyword"},
      {"replace into veska.clausula_in (chave) values (1)", "ORA-00900: invalid SQL statement"},
      {"select 1 from dual where true", invalid("TRUE")},
      {"update veska.clausula_in set numero = 1 where false", invalid("FALSE")},
      {"select 7 % 3 from dual", "ORA-00911: invalid character"},
      {"select mod(7, 3) from dual where '%' like '%'", fine},
      {"select 1 from dual where 1 = ?", "ORA-00911: invalid character"},
      {"select 1 from dual except select 2 from dual", ended},
      {"select 1 from dual minus select 2 from dual", fine},
      // Mixed types: CASE and COALESCE convert nothing, NVL converts to its first argument's type.
      {"select case when 1 = 1 then 'a' else 1 end from dual", mixed("CHAR", "NUMBER")},
      {"select case when peso > 1 then peso else codigo_sif end from veska_pcp.lote_entrada",
       mixed("NUMBER", "CHAR")},
      {"select case when peso > 1 then peso when peso < 0 then null else 0 end from veska_pcp.lote_entrada",
       fine},
      {"select coalesce(codigo_sif, 0) from veska_pcp.lote_entrada", mixed("CHAR", "NUMBER")},
      {"select coalesce(codigo_sif, '0') from veska_pcp.lote_entrada", fine},
      {"select nvl(codigo_sif, 0) from veska_pcp.lote_entrada", fine},
      {"select 'a' from dual union select 1 from dual", unlike},
      {"select codigo_sif, peso from veska_pcp.lote_entrada union all select 'x', 'y' from dual", unlike},
      {"(select peso from veska_pcp.lote_entrada) union (select codigo_sif from veska_pcp.lote_entrada)",
       unlike},
      {"select codigo_sif, peso from veska_pcp.lote_entrada union select null, 1 from dual", fine},
      // A text in arithmetic is converted to a number.
      {"select 'a' + 1 from dual", "ORA-01722: invalid number"},
      {"select nome * 2 from veska_ven.entidade where id_entidade = 11", "ORA-01722: invalid number"},
      {"select e.nome - 1 from veska_ven.entidade e where id_entidade = 11", "ORA-01722: invalid number"},
      {"select codigo_sif + 1, '5' * 2, -'3' from veska_pcp.lote_entrada", fine},
      // A scalar subquery of two rows.
      {"select (select id_lote_entrada from veska_pcp.lote_entrada) from dual", twoRows},
      {"select 1 from dual where 1 = (select id_lote_entrada from veska_pcp.lote_entrada)", twoRows},
      {"select nvl((select peso from veska_pcp.lote_entrada where codigo_sif = '1234'), 0) from dual",
       twoRows},
      {"select (select distinct codigo_sif from veska_pcp.lote_entrada) from dual", twoRows},
      {"select (select count(*) from veska_pcp.lote_entrada group by codigo_sif) from dual", twoRows},
      {"update veska_pcp.lote_entrada set peso = (select peso from veska_pcp.lote_entrada) where "
       "id_lote_entrada = 1",
       twoRows},
      {"select (select id_lote_entrada from veska_pcp.lote_entrada where peso = 5) from dual", fine},
      {"select (select id_lote_entrada from veska_pcp.lote_entrada where peso = -1) from dual", fine},
      {"select (select count(*) from veska_pcp.lote_entrada) from dual", fine},
      {"select count(*) from veska_pcp.lote_entrada where id_lote_entrada in (select id_lote_entrada from "
       "veska_pcp.lote_entrada) and exists (select 1 from veska_pcp.lote_entrada)",
       fine},
      {"select count(*) from (select id_lote_entrada from veska_pcp.lote_entrada), dual", fine},
      // A sequence's value.
      {"select " + seq + ".nextval from dual", fine},
      {"select 1 from dual where " + seq + ".nextval > 0", sequence},
      {"select (select " + seq + ".nextval from dual) from dual", sequence},
      {"select distinct " + seq + ".nextval from dual", sequence},
      {"select " + seq + ".nextval from dual order by 1", sequence},
      {"select " + seq + ".currval, count(*) from veska_pcp.lote_entrada group by codigo_sif", sequence},
      {"select " + seq + ".nextval from dual union select 1 from dual", sequence},
      {"update veska_pcp.lote_entrada set peso = 1 where id_lote_entrada = " + seq + ".currval", sequence},
      {"insert into veska.clausula_in (chave, numero) select 1, " + seq +
           ".nextval from veska_pcp.lote_entrada where peso > 1",
       fine},
      {"update veska_pcp.lote_entrada set numero_documento = " + seq + ".nextval where id_lote_entrada = 1",
       fine},
      // A division by zero.
      {"select 1 / 0 from dual", zero},
      {"select peso / (id_lote_entrada - 1) from veska_pcp.lote_entrada", zero},
      {"select 7 / '0' from dual", zero},
      {"update veska_pcp.lote_entrada set peso = peso / 0.0 where id_lote_entrada = 1", zero},
      {"select 1 / 2, 1 / null, peso / -id_lote_entrada from veska_pcp.lote_entrada", fine},
      // ORDER BY and HAVING of a grouped query: what the select list may hold, and ORDER BY's
      // items, aliases and positions.
      {"select codigo_sif, count(*) from veska_pcp.lote_entrada group by codigo_sif order by peso",
       notGrouped},
      {"select codigo_sif from veska_pcp.lote_entrada group by codigo_sif having peso > 1", notGrouped},
      {"select count(*) from veska_pcp.lote_entrada order by peso",
       "ORA-00937: not a single-group group function"},
      {"select l.codigo_sif s, count(*) n from veska_pcp.lote_entrada l group by l.codigo_sif having "
       "count(*) > 1 "
       "and codigo_sif is not null order by n desc nulls last, s, 1, count(*), upper(l.codigo_sif), "
       "sum(peso)",
       fine},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(S(), c.sql, {{"n", 1}}), c.outcome) << c.sql;
  // A scalar subquery keeps the rows around it, also one naming only the outer query's columns.
  EXPECT_EQ(Query(S(),
                  "select l.id_lote_entrada, (select l.codigo_sif from dual), (select p.valor from "
                  "veska_ven.pedido p where p.sequencial_pedido = l.sequencial_pedido) from "
                  "veska_pcp.lote_entrada l where l.id_lote_entrada < 4 order by 1"),
            (Rows{{"1", "1234", "10.5"}, {"2", "5678", "10.5"}, {"3", "1234", "7"}}));
}

// A select alias is a name only in its own block's ORDER BY: a subquery's WHERE, a join's ON, an
// inline view's own WHERE and HAVING do not see it (SQLite would take its expression), while an
// outer block's columns and an inline view's column aliases are seen where Oracle sees them.
TEST_F(OracleRules, SelectAliasesAreSeenOnlyWhereOracleSeesThem) {
  const auto invalid = [](const std::string& name) {
    return "ORA-00904: \"" + name + "\": invalid identifier";
  };
  struct {
    std::string sql;
    std::string outcome;
  } cases[] = {
      {"select codigo_sif sif from veska_pcp.lote_entrada l where exists (select 1 from veska_ven.pedido p "
       "where p.sequencial_pedido = l.sequencial_pedido and sif is not null)",
       invalid("SIF")},
      {"select id_lote_entrada from veska_pcp.lote_entrada where sequencial_pedido in (select "
       "p.sequencial_pedido seq from veska_ven.pedido p where seq > 0)",
       invalid("SEQ")},
      {"select codigo_sif sif, (select count(*) from veska_ven.pedido p where p.sequencial_pedido = sif) "
       "from veska_pcp.lote_entrada",
       invalid("SIF")},
      {"select l.codigo_sif sif from veska_pcp.lote_entrada l join veska_ven.pedido p on "
       "p.sequencial_pedido = l.sequencial_pedido and sif is not null",
       invalid("SIF")},
      {"select l.codigo_sif sif from veska_pcp.lote_entrada l left outer join veska_ven.pedido p on "
       "p.sequencial_pedido = l.sequencial_pedido where (sif = 'x')",
       invalid("SIF")},
      {"select * from (select codigo_sif sif from veska_pcp.lote_entrada where sif = 'x')", invalid("SIF")},
      {"select v.s from (select codigo_sif s from veska_pcp.lote_entrada) v, (select 1 n from dual "
       "where s = 'x') w",
       invalid("S")},
      {"select codigo_sif sif, count(*) n from veska_pcp.lote_entrada group by codigo_sif having n > 1",
       invalid("N")},
      {"update veska_pcp.lote_entrada set peso = 1 where sequencial_pedido in (select p.sequencial_pedido "
       "seq from veska_ven.pedido p where seq > 0)",
       invalid("SEQ")},
      {"select codigo_sif \"Sif\" from veska_pcp.lote_entrada where exists (select 1 from dual where "
       "\"Sif\" = 'x')",
       invalid("Sif")},
      // What Oracle takes: an inline view's aliases in the block that reads it (its WHERE, a join's
      // ON, a subquery of it), an outer block's column, an alias that is also a column, ORDER BY.
      {"select v.sif from (select codigo_sif sif from veska_pcp.lote_entrada) v where sif = 'x'",
       "(no error)"},
      {"select v.sif from (select codigo_sif sif, sequencial_pedido seq from veska_pcp.lote_entrada) v "
       "join veska_ven.pedido p on p.sequencial_pedido = seq",
       "(no error)"},
      {"select v.sif from (select codigo_sif sif from veska_pcp.lote_entrada) v where exists (select 1 "
       "from veska_ven.pedido p where sif is not null)",
       "(no error)"},
      {"select l.id_lote_entrada id from veska_pcp.lote_entrada l where exists (select 1 from "
       "veska_ven.pedido p where p.sequencial_pedido = l.sequencial_pedido and codigo_sif is not null)",
       "(no error)"},
      {"select nvl(peso, 0) peso from veska_pcp.lote_entrada l where exists (select 1 from "
       "veska_ven.pedido p where peso > 0)",
       "(no error)"},
      {"select codigo_sif sif from veska_pcp.lote_entrada l, veska_ven.pedido p where "
       "p.sequencial_pedido(+) = l.sequencial_pedido order by sif",
       "(no error)"},
      {"select codigo_sif sif from veska_pcp.lote_entrada union select codigo_sif from "
       "veska_pcp.lote_entrada where codigo_sif is not null order by 1",
       "(no error)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(S(), c.sql), c.outcome) << c.sql;
}

// A text compared with a number is compared as a number (ORA-01722 when a row's text holds none),
// with a date as a date; DECODE compares as its first search value and answers as its first
// result; NVL converts its literal to the type of its column.
TEST_F(OracleRules, ImplicitConversionsFollowOracle) {
  S().Execute(
      "insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif, peso) values (90, '01234', 1)");
  S().Execute("insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) values (91, null)");
  struct {
    std::string sql;
    Rows rows;
  } cases[] = {
      {"select count(*) from veska_pcp.lote_entrada where codigo_sif = 1234", {{"3"}}},
      {"select count(*) from veska_pcp.lote_entrada l where 1234 = l.codigo_sif and l.peso > 0", {{"3"}}},
      {"select count(*) from veska_pcp.lote_entrada where codigo_sif in (1234, 5678)", {{"5"}}},
      {"select count(*) from veska_pcp.lote_entrada where codigo_sif = '1234'", {{"2"}}},
      {"select count(*) from veska_pcp.lote_entrada where id_lote_entrada = '1'", {{"1"}}},
      {"select count(*) from veska_pcp.lote_entrada where id_lote_entrada in ('1', '2')", {{"2"}}},
      {"select count(*) from veska_ven.pedido where data_pedido = '10/12/2026'", {{"1"}}},
      {"select count(*) from veska_pcp.lote_entrada l, veska_fis.empresa e where l.codigo_sif = e.sif",
       {{"5"}}},
      {"select count(*) from veska_pcp.lote_entrada where (codigo_sif = 1234 or id_lote_entrada = 91)",
       {{"4"}}},
      {"select decode(codigo_sif, 1234, 'um', 'outro') from veska_pcp.lote_entrada where id_lote_entrada = "
       "90",
       {{"um"}}},
      {"select decode(id_lote_entrada, '90', 'texto', 'outro') from veska_pcp.lote_entrada "
       "where id_lote_entrada = 90",
       {{"texto"}}},
      {"select decode(id_lote_entrada, 1, 10, '20') + 1 from veska_pcp.lote_entrada where id_lote_entrada = "
       "2",
       {{"21"}}},
      {"select decode(id_lote_entrada, 1, 'um', 2) from veska_pcp.lote_entrada where id_lote_entrada = 2",
       {{"2"}}},
      {"select nvl(codigo_sif, 0) from veska_pcp.lote_entrada where id_lote_entrada = 91", {{"0"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Query(S(), c.sql), c.rows) << c.sql;
  EXPECT_EQ(Outcome(S(), "update veska_pcp.lote_entrada set peso = 2 where id_lote_entrada = 'x'"),
            "ORA-01722: invalid number");
  EXPECT_EQ(Outcome(S(), "select nvl(peso, 'x') from veska_pcp.lote_entrada"), "ORA-01722: invalid number");
  EXPECT_EQ(Outcome(S(), "select decode(id_lote_entrada, 1, 10, 'x') from veska_pcp.lote_entrada"),
            "ORA-01722: invalid number");
  // A text bound against a NUMBER or DATE column converts; a number bound passes.
  EXPECT_EQ(
      Query(S(), "select count(*) from veska_pcp.lote_entrada where id_lote_entrada = :v", {{"v", "1"}}),
      (Rows{{"1"}}));
  EXPECT_EQ(Query(S(), "select count(*) from veska_pcp.lote_entrada where :v = id_lote_entrada", {{"v", 2}}),
            (Rows{{"1"}}));
  EXPECT_EQ(Query(S(), "select count(*) from veska_ven.pedido where data_pedido = :d", {{"d", "10/12/2026"}}),
            (Rows{{"1"}}));
  EXPECT_EQ(
      Outcome(S(), "select count(*) from veska_pcp.lote_entrada where :v = id_lote_entrada", {{"v", "x"}}),
      "ORA-01722: invalid number");
  S().Execute("insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) values (92, 'SIF-A')");
  EXPECT_EQ(Outcome(S(), "select id_lote_entrada from veska_pcp.lote_entrada where codigo_sif = 1234"),
            "ORA-01722: invalid number");
  EXPECT_EQ(Outcome(S(), "delete from veska_pcp.lote_entrada where codigo_sif in (1, 2)"),
            "ORA-01722: invalid number");
}

// A text column compared with a bind compares as numbers when the value bound is a number (the
// column's text converts: "01234" is 1234, a text that holds no number is ORA-01722) and as texts
// when it is a text; one prepared statement follows the value bound at each run.
TEST_F(OracleRules, ATextColumnAgainstANumberBoundComparesAsNumbers) {
  S().Execute(
      "insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif, peso) values (90, '01234', 1)");
  const std::string count = "select count(*) from veska_pcp.lote_entrada where codigo_sif = :s";
  struct {
    std::string sql;
    db::Variant value;
    Rows rows;
  } cases[] = {
      {count, int64_t{1234}, {{"3"}}},
      {count, "1234", {{"2"}}},
      {count, 1234.0, {{"3"}}},
      {count, "01234", {{"1"}}},
      {"select count(*) from veska_pcp.lote_entrada l where :s = l.codigo_sif and l.peso > 0",
       int64_t{1234},
       {{"3"}}},
      {"select count(*) from veska_pcp.lote_entrada where codigo_sif < :s", int64_t{500}, {{"0"}}},
      {"select count(*) from veska_pcp.lote_entrada where codigo_sif < :s", "500", {{"3"}}},
      {"select id_lote_entrada from veska_pcp.lote_entrada where codigo_sif = :s and id_lote_entrada = 90 "
       "and exists (select 1 from veska_pcp.lote_entrada x where x.id_lote_entrada = :s or x.codigo_sif = "
       ":s)",
       int64_t{1234},
       {{"90"}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Query(S(), c.sql, {{"s", c.value}}), c.rows) << c.sql << " " << Show(c.value);

  // One statement run with a text, a number, a text again.
  auto st = S().Prepare(count);
  for (const db::Variant& v : {db::Variant("1234"), db::Variant(int64_t{1234}), db::Variant("01234")}) {
    st->Bind({{"s", v}});
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(Show(st->Column(0)), v.Type() == db::VarType::Integer ? "3"
                                   : v.AsString() == "1234"         ? "2"
                                                                    : "1");
    st->Reset();
  }
  EXPECT_EQ(
      S().Execute("update veska_pcp.lote_entrada set peso = 7 where codigo_sif = :s", {{"s", int64_t{1234}}}),
      3);

  // An IN list of binds: each as with "=".
  const std::string in = "select count(*) from veska_pcp.lote_entrada where codigo_sif in (:s, :t)";
  const std::string notIn = "select count(*) from veska_pcp.lote_entrada where codigo_sif not in (:s, :t)";
  EXPECT_EQ(Query(S(), in, {{"s", int64_t{1234}}, {"t", "5678"}}), (Rows{{"5"}}));
  EXPECT_EQ(Query(S(), in, {{"s", "1234"}, {"t", "5678"}}), (Rows{{"4"}}));
  EXPECT_EQ(Query(S(), in, {{"s", db::Variant()}, {"t", 5678.0}}), (Rows{{"2"}}));
  const int64_t withSif =
      std::stoll(Query(S(), "select count(codigo_sif) from veska_pcp.lote_entrada")[0][0]);
  EXPECT_EQ(Query(S(), notIn, {{"s", int64_t{1234}}, {"t", "5678"}}), (Rows{{std::to_string(withSif - 5)}}));
  EXPECT_EQ(Query(S(), notIn, {{"s", int64_t{1234}}, {"t", db::Variant()}}), (Rows{{"0"}}));

  S().Execute("insert into veska_pcp.lote_entrada (id_lote_entrada, codigo_sif) values (92, 'SIF-9')");
  EXPECT_EQ(Outcome(S(), in, {{"s", "5678"}, {"t", int64_t{1}}}), "ORA-01722: invalid number");
  EXPECT_EQ(Query(S(), in, {{"s", "SIF-9"}, {"t", "5678"}}), (Rows{{"3"}}));
  EXPECT_EQ(Outcome(S(), count, {{"s", int64_t{1234}}}), "ORA-01722: invalid number");
  EXPECT_EQ(Outcome(S(), "update veska_pcp.lote_entrada set peso = 7 where codigo_sif = :s", {{"s", 1234.5}}),
            "ORA-01722: invalid number");
  EXPECT_EQ(Query(S(), count, {{"s", "SIF-9"}}), (Rows{{"1"}}));
  EXPECT_EQ(Query(S(), count, {{"s", db::Variant()}}), (Rows{{"0"}}));
}

// Columns are named as Oracle names them: unquoted names and aliases in upper case, quoted ones as
// written, the columns of * as the table's definition keeps them (upper case unless quoted).
TEST_F(OracleRules, UnquotedNamesAreUpperCase) {
  S().Execute("create table veska_ven.nomes (id number(4), \"Misto\" varchar2(10), baixo varchar2(10))");
  S().Execute("insert into veska_ven.nomes values (1, 'm', 'b')");
  S().Execute("create view veska_ven.v_nomes as select id, baixo apelido, upper(baixo) from veska_ven.nomes");
  struct {
    std::string sql;
    std::vector<std::string> names;
  } cases[] = {
      {"select id, n.baixo, baixo apelido, baixo as outro, \"Misto\", id \"Alias\", n.\"Misto\" m from "
       "veska_ven.nomes n order by apelido",
       {"ID", "BAIXO", "APELIDO", "OUTRO", "Misto", "Alias", "M"}},
      {"select * from veska_ven.nomes", {"ID", "Misto", "BAIXO"}},
      {"select n.* from veska_ven.nomes n", {"ID", "Misto", "BAIXO"}},
      {"select distinct baixo b from veska_ven.nomes union select 'x' from dual", {"B"}},
      {"select x.apelido from (select baixo apelido from veska_ven.nomes) x", {"APELIDO"}},
      // Through * of an inline view, a WITH query and a view.
      {"select * from (select 'x' v, 1 nn, baixo, n.id, \"Misto\", count(*) over () from veska_ven.nomes n)",
       {"V", "NN", "BAIXO", "ID", "Misto", "COUNT(*)OVER()"}},
      {"select v.* from (select 'x' v from dual) v", {"V"}},
      {"select * from (select * from (select 1 nn from dual))", {"NN"}},
      {"with w as (select 'x' v, 1 nn from dual) select * from w", {"V", "NN"}},
      {"with w as (select 'x' v from dual) select v, w.v outra, lower(v) from w", {"V", "OUTRA", "LOWER(V)"}},
      {"select * from veska_ven.v_nomes", {"ID", "APELIDO", "UPPER(BAIXO)"}},
  };
  for (const auto& c : cases) {
    auto st = S().Prepare(c.sql);
    std::vector<std::string> names;
    for (int i = 0; i < st->ColumnCount(); ++i) names.push_back(st->ColumnName(i));
    EXPECT_EQ(names, c.names) << c.sql;
  }
}

// A date written as text without a format takes the session's date format; NEXTVAL gives one
// value per row however often the row names it (CURRVAL in that row reads the same); CONCAT joins
// two texts as || does.
TEST_F(OracleRules, DatesAsTextSequencesPerRowAndConcat) {
  struct {
    std::string sql;
    Rows rows;
  } cases[] = {
      {"select to_char(data_pedido) from veska_ven.pedido where sequencial_pedido = 100", {{"10/12/2026"}}},
      {"select 'dia ' || p.data_pedido || '.' from veska_ven.pedido p where sequencial_pedido = 100",
       {{"dia 10/12/2026."}}},
      {"select to_char(sysdate), sysdate || '' from dual", {{"15/12/2026", "15/12/2026"}}},
      // A date model of one element that a number model may also hold (D, MI).
      {"select to_char(sysdate, 'DD'), to_char(sysdate, 'D'), to_char(sysdate, 'DDD'), to_char(sysdate, "
       "'MI'), "
       "to_char(data_pedido, 'dd') from veska_ven.pedido where sequencial_pedido = 100",
       {{"15", "3", "349", "30", "10"}}},
      {"select to_char(valor) from veska_ven.pedido where sequencial_pedido = 100", {{"10,5"}}},
      {"select concat('a', 'b'), concat(null, 'b'), concat('a', null) from dual", {{"ab", "b", "a"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Query(S(), c.sql), c.rows) << c.sql;

  Rows twice = Query(S(),
                     "select veska_pcp.sq_numero_caixa.nextval, veska_pcp.sq_numero_caixa.nextval, "
                     "veska_pcp.sq_numero_caixa.currval from dual");
  ASSERT_EQ(twice.size(), 1u);
  EXPECT_EQ(twice[0][0], twice[0][1]);
  EXPECT_EQ(twice[0][0], twice[0][2]);
  // Each row draws its own value.
  Rows rows = Query(S(),
                    "select veska_pcp.sq_numero_caixa.nextval, veska_pcp.sq_numero_caixa.nextval from "
                    "veska_pcp.lote_entrada where id_lote_entrada in (1, 2)");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], rows[0][1]);
  EXPECT_EQ(rows[1][0], rows[1][1]);
  EXPECT_NE(rows[0][0], rows[1][0]);
  S().Execute(
      "insert into veska_pcp.lote_entrada (id_lote_entrada, sequencial_pedido, numero_documento) values "
      "(95, veska_pcp.sq_numero_caixa.currval, veska_pcp.sq_numero_caixa.nextval)");
  EXPECT_EQ(Query(S(),
                  "select count(*) from veska_pcp.lote_entrada where id_lote_entrada = 95 and "
                  "sequencial_pedido = numero_documento"),
            (Rows{{"1"}}));
}

// CHAR values are filled with blanks to their length: CHAR columns (above), casts to CHAR (cut to
// their length in bytes, or characters where declared so) and PL/SQL CHAR variables; two CHAR
// values (CHAR columns, text literals, casts, CHAR variables) compare blank-padded, a CHAR with a
// VARCHAR2 value (a column, a bind, a VARCHAR2 variable) as they are.
TEST_F(OracleRules, CharValuesAreFilledAndCompareBlankPadded) {
  S().Execute("update veska_fis.empresa set uf = 'S', cidade = 'S' where codigo_empresa = 1");
  struct {
    std::string sql;
    Rows rows;
  } cases[] = {
      {"select '[' || cast('ab' as char(5)) || ']', '[' || cast('abcdef' as char(3)) || ']', "
       "'[' || cast(12 as char(4)) || ']', '[' || cast('a' as char) || ']' from dual",
       {{"[ab   ]", "[abc]", "[12  ]", "[a]"}}},
      // Three bytes hold one two-byte letter and a blank; three characters hold both letters.
      {"select '[' || cast('ÁÉ' as char(3)) || ']', '[' || cast('ÁÉ' as char(3 char)) || ']' from dual",
       {{"[Á ]", "[ÁÉ ]"}}},
      {"select count(*) from veska_fis.empresa where uf = 'S'", {{"1"}}},
      {"select count(*) from veska_fis.empresa e where 'S' = e.uf and e.uf <> 'S  '", {{"0"}}},
      {"select count(*) from veska_fis.empresa where uf in ('X', 'S')", {{"1"}}},
      {"select count(*) from veska_fis.empresa where uf not in ('S ', 'MT')", {{"1"}}},
      {"select count(*) from veska_fis.empresa where uf = cast('S' as char(1))", {{"1"}}},
      {"select case when 'a' = 'a  ' then 1 else 0 end, case when cast('a' as char(3)) > 'a' then 1 else 0 "
       "end from dual",
       {{"1", "0"}}},
      {"select decode(uf, 'X', 'x', 'S', 'sim', 'nao'), case uf when 'X' then 'x' when 'S' then 'sim' "
       "else 'nao' end, decode(cidade, 'S ', 'sim', 'nao'), case cidade when 'S ' then 'sim' else 'nao' end "
       "from veska_fis.empresa where codigo_empresa = 1",
       {{"sim", "sim", "nao", "nao"}}},
      // VARCHAR2 sides: compared as they are.
      {"select count(*) from veska_fis.empresa where cidade = 'S '", {{"0"}}},
      {"select count(*) from veska_fis.empresa where uf = cidade", {{"0"}}},
      {"select count(*) from veska_fis.empresa where uf = :u", {{"0"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Query(S(), c.sql, {{"u", "S"}}), c.rows) << c.sql;
  EXPECT_EQ(Outcome(S(), "select cast('a' as char(2001)) from dual"),
            "ORA-00910: specified length too long for its datatype");

  auto block = S().Prepare(
      "declare\n"
      "  c char(4) := 'ab';\n"
      "  d char;\n"
      "  n char(3 char) := 'ÁÉ';\n"
      "  v varchar2(4) := 'ab';\n"
      "  u char(2);\n"
      "begin\n"
      "  d := 'x';\n"
      "  :c := '[' || c || ']' || length(c);\n"
      "  :d := '[' || d || ']';\n"
      "  :n := '[' || n || ']';\n"
      "  :padded := case when c = 'ab' then 'sim' else 'nao' end;\n"
      "  :mixed := case when c = v then 'sim' else 'nao' end;\n"
      "  if c = rpad('ab', 3) then :rpad := 'sim'; else :rpad := 'nao'; end if;\n"
      "  select uf into u from veska_fis.empresa where codigo_empresa = 1;\n"
      "  :u := '[' || u || ']';\n"
      "  select count(*) into :rows from veska_fis.empresa where uf = u;\n"
      "end;");
  block->Execute();
  auto out = [&](const char* name) {
    for (const auto& [n, v] : block->OutValues())
      if (db::SameName(n, name)) return v.AsString();
    return std::string("(not assigned)");
  };
  EXPECT_EQ(out("c"), "[ab  ]4");
  EXPECT_EQ(out("d"), "[x]");
  EXPECT_EQ(out("n"), "[ÁÉ ]");
  EXPECT_EQ(out("padded"), "sim");
  EXPECT_EQ(out("mixed"), "nao");
  EXPECT_EQ(out("rpad"), "nao");
  EXPECT_EQ(out("u"), "[S ]");
  EXPECT_EQ(out("rows"), "1");
  EXPECT_EQ(Outcome(S(), "declare c char(2); begin c := 'abc'; end;"),
            "ORA-06502: PL/SQL: numeric or value error: character string buffer too small");
  // Lengths of PL/SQL texts count bytes, as Oracle's do, or characters where declared so.
  struct {
    const char* block;
    bool fits;
  } lengths[] = {
      {"declare c char(2) := 'Áb'; begin null; end;", false},
      {"declare c char(3) := 'Áb'; begin null; end;", true},
      {"declare v varchar2(3); begin v := 'ção'; end;", false},
      {"declare v varchar2(5) := 'ção'; begin null; end;", true},
      {"declare v varchar2(3 char) := 'ção'; begin null; end;", true},
      {"declare v nvarchar2(3) := 'ção'; begin null; end;", true},
      {"declare v varchar2(2 char) := 'ção'; begin null; end;", false},
  };
  for (const auto& c : lengths)
    EXPECT_EQ(Outcome(S(), c.block),
              c.fits ? "(no error)"
                     : "ORA-06502: PL/SQL: numeric or value error: character string buffer too small")
        << c.block;
}

// NVL and DECODE are typed as Oracle types them where a column's value is NULL in the row: NVL's
// result takes its first argument's type (the second converted, ORA-01722 for a text that holds
// no number), DECODE compares as its first search value and answers as its first result (a NULL
// first result answers a text).
TEST_F(OracleRules, NvlAndDecodeTakeTheirArgumentsTypesWhenTheRowHoldsNull) {
  S().Execute("insert into veska_pcp.lote_entrada (id_lote_entrada) values (96)");
  S().Execute(
      "insert into veska_pcp.lote_entrada (id_lote_entrada, peso, sequencial_pedido) values (97, 7.25, 100)");
  struct {
    std::string sql;
    db::ParamValues params;
    Rows rows;
  } cases[] = {
      {"select nvl(peso, :t) from veska_pcp.lote_entrada where id_lote_entrada = 96",
       {{"t", "2,5"}},
       {{"2.5"}}},
      {"select nvl(l.codigo_sif, l.peso) from veska_pcp.lote_entrada l where id_lote_entrada = 97",
       {},
       {{"7,25"}}},
      {"select nvl(l.codigo_sif, p.data_pedido) from veska_pcp.lote_entrada l, veska_ven.pedido p "
       "where l.id_lote_entrada = 97 and p.sequencial_pedido = l.sequencial_pedido",
       {},
       {{"10/12/2026"}}},
      {"select nvl(data_pedido, :d) from veska_ven.pedido where sequencial_pedido = 102",
       {{"d", "10/12/2026"}},
       {{"D:2026-12-10 00:00:00"}}},
      // The first search is a text column, NULL in the row: 5 compares as the text '5'.
      {"select decode(:v, codigo_sif, 'a', '05', 'texto', 'outro') from veska_pcp.lote_entrada "
       "where id_lote_entrada = 96",
       {{"v", 5}},
       {{"outro"}}},
      {"select decode(:v, codigo_sif, 'a', '5', 'texto', 'outro') from veska_pcp.lote_entrada "
       "where id_lote_entrada = 96",
       {{"v", 5}},
       {{"texto"}}},
      {"select decode(:d, p.data_pedido, 'dia', 'outro') from veska_ven.pedido p where sequencial_pedido = "
       "100",
       {{"d", "10/12/2026"}},
       {{"dia"}}},
      // The first result is a text column, NULL in the row, or NULL itself: the result is a text.
      {"select decode(id_lote_entrada, 0, codigo_sif, peso) from veska_pcp.lote_entrada "
       "where id_lote_entrada = 97",
       {},
       {{"7,25"}}},
      {"select decode(id_lote_entrada, 0, null, peso) from veska_pcp.lote_entrada where id_lote_entrada = 97",
       {},
       {{"7,25"}}},
      {"select decode(id_lote_entrada, 0, peso, codigo_sif) from veska_pcp.lote_entrada "
       "where id_lote_entrada = 97",
       {},
       {{"NULL"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Query(S(), c.sql, c.params), c.rows) << c.sql;
  struct {
    std::string sql;
    db::ParamValues params;
  } refused[] = {
      {"select nvl(peso, :t) from veska_pcp.lote_entrada where id_lote_entrada = 96", {{"t", "x"}}},
      {"select nvl(l.peso, l.codigo_sif) from veska_pcp.lote_entrada l where id_lote_entrada = 97", {}},
      {"select decode(:v, peso, 'a', 'b') from veska_pcp.lote_entrada where id_lote_entrada = 96",
       {{"v", "x"}}},
      {"select decode(id_lote_entrada, 0, peso, 'x') from veska_pcp.lote_entrada where id_lote_entrada = 96",
       {}},
  };
  // The same in the values of an UPDATE.
  S().Execute(
      "update veska_pcp.lote_entrada set sequencial_pedido = decode(:v, codigo_sif, 1, '05', 2, 3), "
      "numero_documento = decode(:v, codigo_sif, 1, '5', 2, 3) where id_lote_entrada = 96",
      {{"v", 5}});
  EXPECT_EQ(
      Query(S(),
            "select sequencial_pedido, numero_documento from veska_pcp.lote_entrada where id_lote_entrada = "
            "96"),
      (Rows{{"3", "2"}}));
  S().Execute("update veska_pcp.lote_entrada set codigo_sif = 'SIF-A' where id_lote_entrada = 97");
  S().Execute("update veska_pcp.lote_entrada set peso = null where id_lote_entrada = 97");
  for (const auto& c : refused) {
    std::string outcome = "(no error)";
    try {
      Query(S(), c.sql, c.params);
    } catch (const db::EDatabaseError& e) {
      outcome = e.Message();
    }
    EXPECT_EQ(outcome, "ORA-01722: invalid number") << c.sql;
  }
}

}  // namespace
}  // namespace dialect_test
