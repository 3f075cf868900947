// The engine on the ERP's Oracle session against raw SQLite on the same database file, on a
// connection of its own opened without SQLite's full mutex (the fair baseline):
//  - TQuery open and full fetch of 1k/10k/100k rows of 10 columns vs a raw sqlite3_step loop;
//  - 1k/10k inserts through cached updates applied in one transaction vs raw prepared inserts
//    (both without the commit's disk sync);
//  - a short lookup by key through the dialect (statement from the caches) vs the same
//    statement prepared once, and vs raw SQLite, on a register of the size the windows look up
//    (500 rows: a plant's products, suppliers or destinations), where the engine's share is not
//    diluted by the deep tree of a large table;
//  - lookups built with literals (every one a cache miss) vs their translated text run raw.
// After the run each figure is printed beside its baseline (bench/Ratios.h).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Ratios.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "db/TUpdateSQL.h"
#include "db/oracle/OracleDialect.h"
#include "erp/Users.h"

namespace {

constexpr int kRows = 100000;
constexpr int kRegister = 500;  // rows of the looked-up register

const char* kColumns =
    "ID INTEGER PRIMARY KEY, NOME VARCHAR2(40), PESO NUMBER(12,3), DATA DATE, QTD NUMBER(10), "
    "OBS VARCHAR2(100), VALOR NUMBER(14,2), CODIGO VARCHAR2(20), LOTE NUMBER(10), SITUACAO CHAR(1)";
std::string InsertInto(const std::string& table) {
  return "INSERT INTO " + table +
         " (ID, NOME, PESO, DATA, QTD, OBS, VALOR, CODIGO, LOTE, SITUACAO) "
         "VALUES (:ID, :NOME, :PESO, :DATA, :QTD, :OBS, :VALOR, :CODIGO, :LOTE, :SITUACAO)";
}
const std::string kInsert = InsertInto("CAIXA_NOVA");

struct Env {
  std::filesystem::path dir;
  std::string path;
  std::unique_ptr<db::Session> session;  // the ERP's session: Oracle dialect, server routines
  std::unique_ptr<db::TDatabase> database;
  sqlite3* raw = nullptr;  // the baseline: a plain connection on the same file

  Env() {
    dir = std::filesystem::temp_directory_path() / ("kb_bench_db_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    path = (dir / "bench.db").string();
    session = erp::OpenSession(path, "BENCH");
    session->ExecuteRaw(std::string("CREATE TABLE CAIXA (") + kColumns + ");" + "CREATE TABLE CAIXA_NOVA (" +
                        kColumns + ");" + "CREATE TABLE CADASTRO (" + kColumns + ");");
    session->StartTransaction();
    auto st = session->Prepare(InsertInto("CAIXA"));
    for (int i = 1; i <= kRows; ++i) st->Execute(RowValues(i));
    auto registro = session->Prepare(InsertInto("CADASTRO"));
    for (int i = 1; i <= kRegister; ++i) registro->Execute(RowValues(i));
    session->Commit();
    database = std::make_unique<db::TDatabase>("Database1");
    database->SetDatabaseName("Data_Base");
    database->SetHandle(session.get());
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  }
  ~Env() {
    sqlite3_close_v2(raw);
    database.reset();
    session.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  static db::ParamValues RowValues(int i) {
    return {{"ID", i},
            {"NOME", "Caixa de picanha " + std::to_string(i)},
            {"PESO", 10.0 + i * 0.001},
            {"DATA", db::Variant::DateTime(45000.0 + i / 1000.0)},
            {"QTD", i % 40},
            {"OBS", "Recepcao fisica - lote " + std::to_string(i / 100)},
            {"VALOR", i * 1.25},
            {"CODIGO", "0001234" + std::to_string(i)},
            {"LOTE", i / 100},
            {"SITUACAO", "A"}};
  }

  void EmptyNew() { session->ExecuteRaw("DELETE FROM CAIXA_NOVA"); }
  static std::string FirstRows(int64_t n) { return "SELECT * FROM CAIXA WHERE ID <= " + std::to_string(n); }
};

Env& E() {
  static Env env;
  return env;
}

void BM_RawFetch(benchmark::State& state) {
  sqlite3* h = E().raw;
  const std::string sql = Env::FirstRows(state.range(0));
  for (auto _ : kbbench::Loop(state)) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
    int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      // Each value read once, by its type, through the same calls the engine makes.
      for (int i = 0; i < 10; ++i) {
        sqlite3_value* v = sqlite3_column_value(st, i);
        switch (sqlite3_value_type(v)) {
          case SQLITE_INTEGER:
            sum += sqlite3_value_int64(v);
            break;
          case SQLITE_FLOAT:
            sum += static_cast<int64_t>(sqlite3_value_double(v));
            break;
          case SQLITE_TEXT:
            sum += sqlite3_value_text(v)[0] + sqlite3_value_bytes(v);
            break;
          default:
            break;
        }
      }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QueryFetch(benchmark::State& state) {
  db::TQuery q("Q_Caixa");
  q.DatabaseName = "Data_Base";
  q.SQL.Add(Env::FirstRows(state.range(0)));
  for (auto _ : kbbench::Loop(state)) {
    q.Open();
    int64_t sum = 0;
    for (q.First(); !q.Eof(); q.Next()) sum += q.Fields(0).AsInteger();
    benchmark::DoNotOptimize(sum);
    q.Close();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RawInsert(benchmark::State& state) {
  sqlite3* h = E().raw;
  std::vector<db::ParamValues> rows;
  for (int i = 1; i <= state.range(0); ++i) rows.push_back(Env::RowValues(i));
  for (auto _ : kbbench::Loop(state)) {
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, kInsert.c_str(), -1, &st, nullptr);
    for (const auto& row : rows) {
      for (int c = 0; c < 10; ++c) {
        const db::Variant& v = row[c].second;
        switch (v.Type()) {
          case db::VarType::Integer:
            sqlite3_bind_int64(st, c + 1, v.AsInteger());
            break;
          case db::VarType::Float:
          case db::VarType::DateTime:
            sqlite3_bind_double(st, c + 1, v.AsFloat());
            break;
          default:
            sqlite3_bind_text(st, c + 1, v.Bytes().data(), static_cast<int>(v.Bytes().size()),
                              SQLITE_TRANSIENT);
            break;
        }
      }
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // The commit's disk sync is the same on both sides and outside the figure.
    kbbench::Pause(state);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    E().EmptyNew();
    kbbench::Resume(state);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Rows appended to a cached-updates query, applied through its update object in one
// transaction (the commit itself, a disk sync, is left out as in the raw insert).
void BM_CachedInsert(benchmark::State& state) {
  std::vector<db::ParamValues> rows;
  for (int i = 1; i <= state.range(0); ++i) rows.push_back(Env::RowValues(i));
  db::TUpdateSQL upd("UPD_Caixa");
  upd.InsertSQL.Add(kInsert);
  upd.ModifySQL.Add("/* nada */");
  upd.DeleteSQL.Add("/* nada */");
  db::TQuery q("Q_CaixaNova");
  q.DatabaseName = "Data_Base";
  q.SQL.Add("SELECT * FROM CAIXA_NOVA");
  q.SetCachedUpdates(true);
  q.SetUpdateObject(&upd);
  for (auto _ : kbbench::Loop(state)) {
    q.Open();
    std::vector<db::TField*> fields;
    for (int c = 0; c < 10; ++c) fields.push_back(&q.FieldByName(rows[0][c].first));
    for (const auto& row : rows) {
      q.Append();
      for (int c = 0; c < 10; ++c) fields[c]->SetValue(row[c].second);
      q.Post();
    }
    E().database->StartTransaction();
    q.ApplyUpdates();
    kbbench::Pause(state);
    E().database->Commit();
    kbbench::Resume(state);
    q.CommitUpdates();
    kbbench::Pause(state);
    q.Close();
    E().EmptyNew();
    kbbench::Resume(state);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A lookup by key, as the forms run them: the text through the dialect each time.
const char* kLookup = "SELECT NOME, PESO FROM CADASTRO WHERE ID = :ID";
constexpr int kLookups = 1000;

void BM_RawLookup(benchmark::State& state) {
  sqlite3* h = E().raw;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "SELECT NOME, PESO FROM CADASTRO WHERE ID = ?", -1, &st, nullptr);
  for (auto _ : kbbench::Loop(state)) {
    for (int i = 1; i <= kLookups; ++i) {
      sqlite3_bind_int64(st, 1, i * 37 % kRegister + 1);
      if (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
        benchmark::DoNotOptimize(sqlite3_column_double(st, 1));
      }
      sqlite3_reset(st);
    }
  }
  sqlite3_finalize(st);
}

void Lookup(db::Statement& st, int i, std::vector<db::Variant>& row) {
  st.BindAt(0, db::Variant(int64_t{i * 37 % kRegister + 1}));
  if (st.Step()) st.ReadRow(row.data());
  st.Reset();
}

void BM_LookupPreparedOnce(benchmark::State& state) {
  auto st = E().session->Prepare(kLookup);
  std::vector<db::Variant> row(2);
  for (auto _ : kbbench::Loop(state))
    for (int i = 1; i <= kLookups; ++i) Lookup(*st, i, row);
}

void BM_LookupThroughDialect(benchmark::State& state) {
  std::vector<db::Variant> row(2);
  for (auto _ : kbbench::Loop(state))
    for (int i = 1; i <= kLookups; ++i) Lookup(*E().session->Prepare(kLookup), i, row);
}

// Lookups written with their key as a literal: every text is new to both caches.
std::string LiteralLookup(int64_t key) {
  return "SELECT NOME, PESO FROM CAIXA WHERE ID = " + std::to_string(key);
}

void BM_LiteralLookupThroughDialect(benchmark::State& state) {
  static int64_t next = 0;
  std::vector<db::Variant> row(2);
  for (auto _ : kbbench::Loop(state))
    for (int i = 0; i < kLookups; ++i) {
      auto st = E().session->Prepare(LiteralLookup(++next));
      if (st->Step()) st->ReadRow(row.data());
    }
}

// The same texts translated beforehand, prepared and run raw on the session's connection.
void BM_LiteralLookupTranslatedRaw(benchmark::State& state) {
  db::Dialect* dialect = E().session->GetDialect();
  std::vector<std::string> texts;
  for (int i = 0; i < kLookups; ++i) texts.push_back(dialect->Translate(LiteralLookup(-1 - i))->sql);
  sqlite3* h = E().session->Handle();
  for (auto _ : kbbench::Loop(state))
    for (const std::string& sql : texts) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(h, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr);
      if (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
        benchmark::DoNotOptimize(sqlite3_column_double(st, 1));
      }
      sqlite3_finalize(st);
    }
}

BENCHMARK(BM_RawFetch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryFetch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedInsert)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupPreparedOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupThroughDialect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralLookupThroughDialect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralLookupTranslatedRaw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  E();
  return kbbench::RunWithRatios(
      argc, argv,
      {{"fetch 1k rows", "BM_QueryFetch/1000", "BM_RawFetch/1000", 1.2},
       {"fetch 10k rows", "BM_QueryFetch/10000", "BM_RawFetch/10000", 1.2},
       {"fetch 100k rows", "BM_QueryFetch/100000", "BM_RawFetch/100000", 1.2},
       {"fetch, 100k against 10k rows (linear: 10)", "BM_QueryFetch/100000", "BM_QueryFetch/10000", 12},
       {"cached-update apply 1k rows", "BM_CachedInsert/1000", "BM_RawInsert/1000", 1.6, true},
       {"cached-update apply 10k rows", "BM_CachedInsert/10000", "BM_RawInsert/10000", 1.6, true},
       {"short lookup through the caches", "BM_LookupThroughDialect", "BM_LookupPreparedOnce", 1.2},
       {"short lookup prepared once against raw", "BM_LookupPreparedOnce", "BM_RawLookup", 0},
       {"literal-built lookups (cache misses)", "BM_LiteralLookupThroughDialect",
        "BM_LiteralLookupTranslatedRaw", 0}});
}
