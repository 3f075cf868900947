// One life cycle of the plug-in as the host drives it: load, DBSync, LibExit, unload. Target:
// under 20 ms.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QLibrary>
#include <QTemporaryDir>

#include "Process.h"
#include "Ratios.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"

namespace {

void PluginCycle(benchmark::State& state) {
  erp::TestDatabase erp;
  const QString path = QString::fromStdString(kbbench::BuildProgram("libkolbrite_plugin.so"));
  for (auto _ : kbbench::Loop(state)) {
    erp->Execute("insert into veska.veska_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 1)");
    QLibrary plugin(path);
    if (!plugin.load()) {
      state.SkipWithError(plugin.errorString().toStdString().c_str());
      return;
    }
    auto dbsync = reinterpret_cast<void (*)(void*, db::Session*, void*)>(plugin.resolve("DBSync"));
    auto libExit = reinterpret_cast<void (*)()>(plugin.resolve("LibExit"));
    dbsync(nullptr, &erp.Session(), nullptr);
    libExit();
    plugin.unload();
  }
}
// Google Benchmark reports the median of the repetitions.
BENCHMARK(PluginCycle)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kbbench::Times(10))
    ->Repetitions(kbbench::Times(10));

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return kbbench::RunWithRatios(argc, argv,
                                {{"plug-in cycle (load, DBSync, LibExit, unload)", "PluginCycle", "", 20}});
}
