// The Oracle dialect's cost: a 40-line statement with joins run through the dialect (translation
// looked up per text, statement taken from the session's cache) against the same statement
// translated and prepared once, and against its translated text run raw on the connection; the
// cold translation of that statement in a fresh process, and translation against statement size
// (1k/10k/100k).
// After the run each figure is printed beside its baseline (bench/Ratios.h).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>
#include "Process.h"
#include "Ratios.h"
#include "Statement40.h"
#include "db/Session.h"
#include "db/oracle/OracleDialect.h"
#include "db/oracle/Translator.h"

namespace {

struct Database {
  std::shared_ptr<db::oracle::OracleDialect> dialect = db::oracle::OracleDialect::Create();
  std::unique_ptr<db::Session> session = db::Session::Open(":memory:", dialect, "bench");
  db::ParamValues params = {{"CODIGO_EMPRESA", 1}, {"DIAS", 30}, {"INICIO", 0}};

  Database() {
    db::Session& s = *session;
    s.Execute(
        "CREATE TABLE VESKA_FIS.EMPRESA (CODIGO_EMPRESA NUMBER(4) PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(60), "
        "SIF NUMBER(6), CIDADE VARCHAR2(40), UF CHAR(2))");
    s.Execute(
        "CREATE TABLE VESKA_VEN.ENTIDADE (ID_ENTIDADE NUMBER(10) PRIMARY KEY, ATIVA NUMBER(1), NOME "
        "VARCHAR2(40))");
    s.Execute(
        "CREATE TABLE VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO NUMBER(10) PRIMARY KEY, CODIGO_EMPRESA NUMBER(4), "
        "ID_ENTIDADE NUMBER(10), DATA_PEDIDO DATE)");
    s.Execute(
        "CREATE TABLE VESKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA NUMBER(10) PRIMARY KEY, CODIGO_SIF "
        "VARCHAR2(10), "
        "PESO NUMBER(10,3), SEQUENCIAL_PEDIDO NUMBER(10))");
    s.Execute("CREATE INDEX VESKA_PCP.IX_LOTE_PEDIDO ON VESKA_PCP.LOTE_ENTRADA (SEQUENCIAL_PEDIDO)");
    s.StartTransaction();
    for (int e = 1; e <= 3; ++e)
      s.Execute("INSERT INTO VESKA_FIS.EMPRESA VALUES (:C, :R, :S, 'CIDADE', 'MS')",
                {{"C", e}, {"R", "EMPRESA " + std::to_string(e)}, {"S", 1000 + e}});
    for (int i = 1; i <= 50; ++i)
      s.Execute("INSERT INTO VESKA_VEN.ENTIDADE VALUES (:I, :A, :N)",
                {{"I", i}, {"A", i % 2}, {"N", "CLIENTE " + std::to_string(i)}});
    for (int p = 1; p <= 300; ++p)
      s.Execute("INSERT INTO VESKA_VEN.PEDIDO VALUES (:P, :C, :E, TRUNC(SYSDATE) - :D)",
                {{"P", p}, {"C", p % 3 + 1}, {"E", p % 60 + 1}, {"D", p % 40}});
    for (int l = 1; l <= 1200; ++l)
      s.Execute("INSERT INTO VESKA_PCP.LOTE_ENTRADA VALUES (:L, :S, :W, :P)",
                {{"L", l}, {"S", std::to_string(1000 + l % 3)}, {"W", 10.0 + l % 17}, {"P", l % 300 + 1}});
    s.Commit();
  }
};

Database& Db() {
  static Database d;
  return d;
}

int64_t Drain(db::Statement& st) {
  int64_t cells = 0;
  db::Variant v;
  while (st.Step())
    for (int i = 0; i < st.ColumnCount(); ++i) {
      st.ColumnInto(i, v);
      ++cells;
    }
  st.Reset();
  return cells;
}

// Every run through the dialect, as the system runs its queries: prepare by text, bind, fetch.
void BM_ThroughDialect(benchmark::State& state) {
  Database& d = Db();
  for (auto _ : kbbench::Loop(state)) {
    auto st = d.session->Prepare(kStatement);
    st->Bind(d.params);
    benchmark::DoNotOptimize(Drain(*st));
  }
}
BENCHMARK(BM_ThroughDialect)->Unit(benchmark::kMicrosecond);

// The same statement translated and prepared once, then bound and fetched each time.
void BM_PreparedOnce(benchmark::State& state) {
  Database& d = Db();
  auto st = d.session->Prepare(kStatement);
  for (auto _ : kbbench::Loop(state)) {
    st->Bind(d.params);
    benchmark::DoNotOptimize(Drain(*st));
  }
}
BENCHMARK(BM_PreparedOnce)->Unit(benchmark::kMicrosecond);

// The translated text prepared once on the session's connection (its functions are registered
// there) and run with SQLite's own calls: the physical baseline.
void BM_TranslatedRaw(benchmark::State& state) {
  Database& d = Db();
  const std::string sql = db::oracle::TranslateSql(kStatement)->sql;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(d.session->Handle(), sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
  for (auto _ : kbbench::Loop(state)) {
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
      const char* name = sqlite3_bind_parameter_name(st, i);
      int64_t v = 0;
      for (const auto& [n, value] : d.params)
        if (name && db::SameName(n, name + 1)) v = value.AsInteger();
      sqlite3_bind_int64(st, i, v);
    }
    int64_t cells = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        benchmark::DoNotOptimize(sqlite3_column_value(st, i));
        ++cells;
      }
    sqlite3_reset(st);
    benchmark::DoNotOptimize(cells);
  }
  sqlite3_finalize(st);
}
BENCHMARK(BM_TranslatedRaw)->Unit(benchmark::kMicrosecond);

// Translation of the statement cold, as the first statement a process translates: each pass
// starts a fresh process (child_cold_translation) that translates the statement with a literal of
// its own bound into it and reports the time of that translation alone (its caches, heap and
// lazily bound calls all fresh); the process's start is not part of the figure.
void BM_ColdTranslation(benchmark::State& state) {
  int64_t literal = 0;
  std::string out;
  for (auto _ : kbbench::Loop(state, 0, 2)) {
    if (!kbbench::RunProcess({kbbench::BuildProgram("child_cold_translation"), std::to_string(++literal)},
                             &out, true)) {
      state.SkipWithError("child_cold_translation failed");
      return;
    }
    state.SetIterationTime(std::strtod(out.c_str(), nullptr) * 1e-9);
  }
}
BENCHMARK(BM_ColdTranslation)->UseManualTime()->Iterations(kbbench::Times(40))->Unit(benchmark::kMicrosecond);

// A translation found in the cache: the dialect's share of every run.
void BM_CachedTranslation(benchmark::State& state) {
  Database& d = Db();
  for (auto _ : kbbench::Loop(state)) benchmark::DoNotOptimize(d.dialect->Translate(kStatement));
}
BENCHMARK(BM_CachedTranslation)->Unit(benchmark::kMicrosecond);

// Translation cost against statement size: a select list of N expression columns (which get
// Oracle's headings as aliases) and N values in IN lists of 1,000, as built at run time. Both should
// grow linearly (the complexity line reports the fit). Counted in one pass without a warm-up:
// a translation finds nothing of an earlier one to reuse, and the largest cost billions of
// instructions.
std::string WideSelect(int64_t n) {
  std::string sql = "SELECT ";
  for (int64_t i = 0; i < n; ++i) sql += (i ? ", NVL(X" : "NVL(X") + std::to_string(i) + ", 1)";
  return sql + " FROM DUAL";
}
// An IN list takes at most 1,000 values: a longer list is built as lists of 1,000 joined by OR.
std::string LongInList(int64_t n) {
  std::string sql = "SELECT ID_PALLET FROM VESKA_PCP.PALLET WHERE (ID_PALLET IN (";
  for (int64_t i = 0; i < n; ++i) {
    if (i > 0) sql += i % 1000 == 0 ? ") OR ID_PALLET IN (" : ", ";
    sql += std::to_string(i);
  }
  return sql + "))";
}
void BM_TranslateWideSelect(benchmark::State& state) {
  const std::string sql = WideSelect(state.range(0));
  for (auto _ : kbbench::Loop(state, 0, 1)) benchmark::DoNotOptimize(db::oracle::TranslateSql(sql));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TranslateWideSelect)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
void BM_TranslateLongInList(benchmark::State& state) {
  const std::string sql = LongInList(state.range(0));
  for (auto _ : kbbench::Loop(state, 0, 1)) benchmark::DoNotOptimize(db::oracle::TranslateSql(sql));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TranslateLongInList)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// A compound query of N branches joined by UNION ALL, each with an outer join and ROWNUM.
std::string LongUnion(int64_t n) {
  std::string sql;
  for (int64_t i = 0; i < n; ++i)
    sql += (i ? " UNION ALL " : "") +
           std::string(
               "SELECT P.ID_PALLET, NVL(C.NUMERO_CAIXA, '-') FROM VESKA_PCP.PALLET P, "
               "VESKA_PCP.CAIXA C WHERE C.ID_PALLET(+) = P.ID_PALLET AND P.ID_PALLET = ") +
           std::to_string(i) + " AND ROWNUM <= 1";
  return sql;
}
void BM_TranslateLongUnion(benchmark::State& state) {
  const std::string sql = LongUnion(state.range(0));
  for (auto _ : kbbench::Loop(state, 0, 1)) benchmark::DoNotOptimize(db::oracle::TranslateSql(sql));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TranslateLongUnion)
    ->RangeMultiplier(10)
    ->Range(100, 10000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kbbench::RunWithRatios(
      argc, argv,
      {{"40-line statement through the dialect", "BM_ThroughDialect", "BM_PreparedOnce", 1.05},
       {"40-line statement prepared once against its translation run raw", "BM_PreparedOnce",
        "BM_TranslatedRaw", 0},
       {"cold translation of the 40-line statement", "BM_ColdTranslation", "", 0.3},
       {"translation, wide select 10k against 1k (linear: 10)", "BM_TranslateWideSelect/10000",
        "BM_TranslateWideSelect/1000", 12},
       {"translation, wide select 100k against 10k (linear: 10)", "BM_TranslateWideSelect/100000",
        "BM_TranslateWideSelect/10000", 12},
       {"translation, IN list 10k against 1k (linear: 10)", "BM_TranslateLongInList/10000",
        "BM_TranslateLongInList/1000", 12},
       {"translation, IN list 100k against 10k (linear: 10)", "BM_TranslateLongInList/100000",
        "BM_TranslateLongInList/10000", 12},
       {"translation, UNION of 1k against 100 branches (linear: 10)", "BM_TranslateLongUnion/1000",
        "BM_TranslateLongUnion/100", 12},
       {"translation, UNION of 10k against 1k branches (linear: 10)", "BM_TranslateLongUnion/10000",
        "BM_TranslateLongUnion/1000", 12}});
}
