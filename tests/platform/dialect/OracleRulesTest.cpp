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
      {"1.0005", "1.001", "1"}, {"2.34549", "2.345", "2"}, {"-2.0005", "-2.001", "-2"},
      {"12.5", "12.5", "13"},   {"0.0004", "0", "0"},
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

}  // namespace
}  // namespace dialect_test
