// The engine against raw SQLite on the same database file:
//  - TQuery open and full fetch of 10,000 rows of 10 columns vs a raw sqlite3_step loop;
//  - 10,000 inserts through cached updates applied in one transaction vs raw prepared inserts.
// After the run the ratios (engine time / raw time) are printed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "db/Session.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "db/TUpdateSQL.h"

namespace {

constexpr int kRows = 10000;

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
  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::TDatabase> database;

  Env() {
    dir = std::filesystem::temp_directory_path() / ("kb_bench_db_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    path = (dir / "bench.db").string();
    session = db::Session::Open(path);
    session->ExecuteRaw(std::string("CREATE TABLE CAIXA (") + kColumns + ");" + "CREATE TABLE CAIXA_NOVA (" +
                        kColumns + ");");
    session->StartTransaction();
    auto st = session->Prepare(InsertInto("CAIXA"));
    for (int i = 1; i <= kRows; ++i) st->Execute(RowValues(i));
    session->Commit();
    database = std::make_unique<db::TDatabase>("Database1");
    database->SetDatabaseName("Data_Base");
    database->SetHandle(session.get());
  }
  ~Env() {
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
};

Env& E() {
  static Env env;
  return env;
}

void BM_RawFetch(benchmark::State& state) {
  sqlite3* h = E().session->Handle();
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT * FROM CAIXA", -1, &st, nullptr);
    int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < 10; ++i) {
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_INTEGER:
            sum += sqlite3_column_int64(st, i);
            break;
          case SQLITE_FLOAT:
            sum += static_cast<int64_t>(sqlite3_column_double(st, i));
            break;
          case SQLITE_TEXT:
            sum += sqlite3_column_text(st, i)[0] + sqlite3_column_bytes(st, i);
            break;
          default:
            break;
        }
      }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_QueryFetch(benchmark::State& state) {
  db::TQuery q("Q_Caixa");
  q.DatabaseName = "Data_Base";
  q.SQL.Add("SELECT * FROM CAIXA");
  for (auto _ : state) {
    q.Open();
    int64_t sum = 0;
    for (q.First(); !q.Eof(); q.Next()) sum += q.Fields(0).AsInteger();
    benchmark::DoNotOptimize(sum);
    q.Close();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_RawInsert(benchmark::State& state) {
  sqlite3* h = E().session->Handle();
  std::vector<db::ParamValues> rows;
  for (int i = 1; i <= kRows; ++i) rows.push_back(Env::RowValues(i));
  for (auto _ : state) {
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
            sqlite3_bind_text(st, c + 1, v.Bytes().data(), static_cast<int>(v.Bytes().size()), SQLITE_TRANSIENT);
            break;
        }
      }
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    E().EmptyNew();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Rows appended to a cached-updates query, applied through its update object in one
// transaction, committed.
void BM_CachedInsert(benchmark::State& state) {
  std::vector<db::ParamValues> rows;
  for (int i = 1; i <= kRows; ++i) rows.push_back(Env::RowValues(i));
  db::TUpdateSQL upd("UPD_Caixa");
  upd.InsertSQL.Add(kInsert);
  upd.ModifySQL.Add("/* nada */");
  upd.DeleteSQL.Add("/* nada */");
  db::TQuery q("Q_CaixaNova");
  q.DatabaseName = "Data_Base";
  q.SQL.Add("SELECT * FROM CAIXA_NOVA");
  q.SetCachedUpdates(true);
  q.SetUpdateObject(&upd);
  for (auto _ : state) {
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
    E().database->Commit();
    q.CommitUpdates();
    state.PauseTiming();
    q.Close();
    E().EmptyNew();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_RawFetch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryFetch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedInsert)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every run to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median counts; otherwise the one run.
    for (const auto& r : runs) {
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians[name] = r.GetAdjustedRealTime();
      else if (r.run_type == Run::RT_Iteration && !medians.count(name))
        times[name] = r.GetAdjustedRealTime();
    }
    for (const auto& [name, t] : medians) times[name] = t;
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times, medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  E();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* engine, const char* raw, double target) {
    auto a = reporter.times.find(engine), b = reporter.times.find(raw);
    if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
    std::printf("%-16s / %-12s = %.2fx (target at most %.1fx)\n", engine, raw, a->second / b->second, target);
  };
  ratio("BM_QueryFetch", "BM_RawFetch", 1.5);
  ratio("BM_CachedInsert", "BM_RawInsert", 2.0);
  benchmark::Shutdown();
  return 0;
}
