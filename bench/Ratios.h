#pragma once
// Runs a benchmark program's benchmarks and prints, after them, each figure beside the baseline
// measured in the same run: one line per ratio, "ratio <what>: <a> / <b> = <x> (target ...)".
// With repetitions the median of each benchmark counts. bench/run collects these lines.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace kbbench {

// The test command runs every benchmark once (KB_BENCH_ONCE set): fixed iteration and repetition
// counts shrink to one there.
inline int64_t Times(int64_t n) {
  const char* once = std::getenv("KB_BENCH_ONCE");
  return once && *once ? 1 : n;
}

struct Ratio {
  std::string what;
  std::string measured;  // benchmark name, with its argument ("BM_Fetch/10000")
  std::string baseline;  // empty: `target` is an absolute time in milliseconds
  double target;         // the highest ratio (or time) that meets the target; 0: none, shown only
  bool cpu = false;      // compare the processor time of the benchmark's thread, not the wall time
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal (bench/run reads the output from a pipe).
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      const double cpu = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") medians_[name] = {seconds, cpu};
      } else {
        single_[name] = {seconds, cpu};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Seconds per iteration (wall or processor time); negative when the benchmark did not run.
  double Seconds(const std::string& name, bool cpu = false) const {
    if (auto it = medians_.find(name); it != medians_.end())
      return cpu ? it->second.second : it->second.first;
    if (auto it = single_.find(name); it != single_.end()) return cpu ? it->second.second : it->second.first;
    return -1;
  }

 private:
  std::map<std::string, std::pair<double, double>> medians_, single_;
};

inline void PrintRatios(const RatioReporter& reporter, const std::vector<Ratio>& ratios) {
  std::printf("\n");
  for (const Ratio& r : ratios) {
    const double a = reporter.Seconds(r.measured, r.cpu);
    if (a < 0) continue;
    if (r.baseline.empty()) {
      std::printf("ratio %s: %s = %.3f ms (target at most %.3f ms) %s\n", r.what.c_str(), r.measured.c_str(),
                  a * 1e3, r.target, a * 1e3 <= r.target ? "met" : "NOT MET");
      continue;
    }
    const double b = reporter.Seconds(r.baseline, r.cpu);
    if (b <= 0) continue;
    if (r.target <= 0) {
      std::printf("ratio %s: %s %.4g ms / %s %.4g ms = %.2fx (no target)\n", r.what.c_str(),
                  r.measured.c_str(), a * 1e3, r.baseline.c_str(), b * 1e3, a / b);
      continue;
    }
    std::printf("ratio %s: %s %.4g ms%s / %s %.4g ms = %.2fx (target at most %.2fx) %s\n", r.what.c_str(),
                r.measured.c_str(), a * 1e3, r.cpu ? " CPU" : "", r.baseline.c_str(), b * 1e3, a / b,
                r.target, a / b <= r.target ? "met" : "NOT MET");
  }
  std::fflush(stdout);
}

// main() of a benchmark program with ratios.
inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter, ratios);
  benchmark::Shutdown();
  return 0;
}

}  // namespace kbbench
