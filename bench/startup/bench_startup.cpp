// Start-up of whole processes, started and waited for (output to /dev/null; in the counting run
// every instruction of the process counts, the dynamic loader's included):
//  - kolbrite-host --headless bind on a demo database beside a bare Qt application;
//  - kolbrite-sql running one query on that file beside a plain C program running it raw.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Process.h"
#include "Ratios.h"
#include "erp/TestDatabase.h"

namespace {

struct Files {
  std::filesystem::path dir;
  std::string database, script;
  Files() {
    dir = std::filesystem::temp_directory_path() / ("kb_bench_startup_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "runtime");
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    database = (dir / "erp.db").string();
    erp::DemoDatabase::Create(database);
    script = (dir / "count.sql").string();
    std::ofstream(script) << "SELECT COUNT(*) FROM VESKA_FIS.EMPRESA;\n";
  }
  ~Files() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Files& F() {
  static Files f;
  return f;
}

// Each pass one whole process; in the counting run all its instructions count, and the figure
// is the median of five passes, in every arm alike: a process's start and exit meet a different
// heap layout from run to run (the font configuration that the application object reads as it
// ends moves by up to 0.4 M instructions), and one such pass does not move a median.
void Process(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : kbbench::Loop(state, 0, 5))
    if (!kbbench::RunProcess(args)) {
      state.SkipWithError(("failed: " + args[0]).c_str());
      return;
    }
}

void BM_HostHeadlessBind(benchmark::State& state) {
  Process(state, {kbbench::BuildProgram("kolbrite-host"), "--headless", "bind", "--db", F().database});
}
void BM_BareQtApplication(benchmark::State& state) {
  Process(state, {kbbench::BuildProgram("child_bare_qt_app")});
}
void BM_SqlClient(benchmark::State& state) {
  Process(state, {kbbench::BuildProgram("kolbrite-sql"), "--db", F().database, F().script});
}
void BM_PlainCSqlite(benchmark::State& state) {
  Process(state, {kbbench::BuildProgram("child_plain_sqlite"), F().database,
                  "SELECT COUNT(*) FROM \"VESKA_FIS.EMPRESA\""});
}

BENCHMARK(BM_HostHeadlessBind)->Unit(benchmark::kMillisecond)->Iterations(kbbench::Times(20));
BENCHMARK(BM_BareQtApplication)->Unit(benchmark::kMillisecond)->Iterations(kbbench::Times(20));
BENCHMARK(BM_SqlClient)->Unit(benchmark::kMillisecond)->Iterations(kbbench::Times(20));
BENCHMARK(BM_PlainCSqlite)->Unit(benchmark::kMillisecond)->Iterations(kbbench::Times(20));

}  // namespace

int main(int argc, char** argv) {
  F();
  return kbbench::RunWithRatios(
      argc, argv,
      {{"host start-up (headless bind)", "BM_HostHeadlessBind", "BM_BareQtApplication", 1.3},
       {"SQL client start-up", "BM_SqlClient", "BM_PlainCSqlite", 2.0}});
}
