#pragma once
// Runs a benchmark program's benchmarks and prints, after them, each figure beside the baseline
// measured in the same run and its goal, with a verdict: one line per goal, starting "ratio ",
// which bench/run collects into its table.
//
// Two measures. Time: the benchmark's own figures (median of the repetitions). Instructions:
// bench/run runs each program once more under callgrind (KB_BENCH_CALLGRIND names a folder);
// there only the measured sections count (the loop of Loop() minus the Pause()/Resume() parts),
// a few passes after a warm-up one, and the program writes the instructions per pass to
// <folder>/instructions (for a benchmark of child processes, the median of its passes' counts). The timing
// run reads that file back (KB_BENCH_INSTRUCTIONS). The machine's speed swings with its load and has no
// hardware counters here, so a ratio is judged on instructions, which do not move with the load; a goal in
// milliseconds is judged on the fastest repetition (load only ever adds time).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Callgrind.h"

namespace kbbench {

// The folder of the instruction-counting run, or empty when the program runs for its times.
inline const std::string& CallgrindFolder() {
  static const std::string folder = [] {
    const char* dir = std::getenv("KB_BENCH_CALLGRIND");
    return dir && *dir && RUNNING_ON_VALGRIND ? std::string(dir) : std::string();
  }();
  return folder;
}
inline bool CountingInstructions() {
  return !CallgrindFolder().empty();
}

// The test command runs every benchmark once (KB_BENCH_ONCE set), and the counting run makes its
// own passes: fixed iteration and repetition counts shrink to one there.
inline int64_t Times(int64_t n) {
  const char* once = std::getenv("KB_BENCH_ONCE");
  return (once && *once) || CountingInstructions() ? 1 : n;
}

// The "totals:" line of a callgrind output file; negative when there is none.
inline double CallgrindTotal(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("totals:", 0) == 0) return std::strtod(line.c_str() + 7, nullptr);
  return -1;
}

// Collection state of the counting run (per thread in callgrind: the benchmark's thread).
class Counter {
 public:
  static Counter& Get() {
    static Counter c;
    return c;
  }
  // Whether a counted pass is under way (instructions of child processes are added then).
  bool Active() const { return active_ && !paused_; }
  void StartPasses() {
    CALLGRIND_START_INSTRUMENTATION;
    external_ = passExternal_ = 0;
    passExternals_.clear();
    externals_ = false;
  }
  void StartCounting() {
    CALLGRIND_ZERO_STATS;
    active_ = true;
    Collect(true);
  }
  void Pause() {
    if (!active_) return;
    paused_ = true;
    Collect(false);
  }
  void Resume() {
    if (!active_) return;
    paused_ = false;
    Collect(true);
  }
  // Ends the counted passes: the instructions per pass wait for the reporter to name them.
  void Finish(int64_t passes) {
    Collect(false);
    active_ = paused_ = false;
    const std::string label = "kbbench " + std::to_string(++dumps_);
    CALLGRIND_DUMP_STATS_AT(label.c_str());
    CALLGRIND_STOP_INSTRUMENTATION;
    const double own = DumpTotal(label);
    if (externals_ && passExternals_.size() == static_cast<size_t>(passes)) {
      pending_ = Median(passExternals_);
      return;
    }
    const double total = externals_ ? external_ : own;
    pending_ = total < 0 || passes <= 0 ? -1 : total / static_cast<double>(passes);
  }
  // A counted pass has ended: what its child processes counted is one sample.
  void EndPass() {
    if (!active_) return;
    passExternals_.push_back(passExternal_);
    passExternal_ = 0;
  }
  // Instructions of a child process run during a counted pass (the process benchmarks).
  void AddExternal(double instructions) {
    if (!Active()) return;
    externals_ = true;
    external_ += instructions;
    passExternal_ += instructions;
  }
  // The last measured count, once.
  double TakePending() {
    const double p = pending_;
    pending_ = -1;
    return p;
  }

 private:
  // The middle sample (the mean of the middle two for an even number): one pass that met a
  // slower heap layout, as a whole process's start and exit sometimes do, does not move it.
  static double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  }
  void Collect(bool on) {
    if (on == collecting_) return;
    CALLGRIND_TOGGLE_COLLECT;
    collecting_ = on;
  }
  // The dump file whose trigger is `label` (callgrind numbers them cg.out.1, .2, ...).
  double DumpTotal(const std::string& label) const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(CallgrindFolder(), ec)) {
      const std::string path = entry.path().string();
      if (entry.path().filename().string().rfind("cg.out.", 0) != 0) continue;
      std::ifstream in(path);
      std::string line;
      bool ours = false;
      while (std::getline(in, line)) {
        if (line == "desc: Trigger: Client Request: " + label) ours = true;
        if (ours && line.rfind("totals:", 0) == 0) {
          in.close();
          std::filesystem::remove(path, ec);
          return std::strtod(line.c_str() + 7, nullptr);
        }
      }
    }
    return -1;
  }
  bool active_ = false, paused_ = false, collecting_ = false, externals_ = false;
  double external_ = 0, passExternal_ = 0, pending_ = -1;
  std::vector<double> passExternals_;
  int dumps_ = 0;
};

// The measured loop: `for (auto _ : kbbench::Loop(state))`. For its times it is the benchmark's
// own loop. In the counting run it makes `warmups` passes and then `passes` counted ones,
// whatever number of iterations the library asked for: the figure is the mean of the counted
// passes, or the median of their counts where each pass starts child processes.
class Loop {
 public:
  explicit Loop(benchmark::State& state, int warmups = 1, int passes = 2)
      : state_(state), warmups_(warmups), passes_(passes) {}

  class Iterator {
   public:
    Iterator(Loop* loop, benchmark::State::StateIterator it, benchmark::State::StateIterator end)
        : loop_(loop), it_(it), end_(end) {}
    benchmark::State::StateIterator::Value operator*() const { return *it_; }
    Iterator& operator++() {
      if (loop_->counting_) {
        if (++loop_->done_ == loop_->warmups_)
          Counter::Get().StartCounting();
        else if (loop_->done_ > loop_->warmups_)
          Counter::Get().EndPass();
      } else {
        ++it_;
      }
      return *this;
    }
    bool operator!=(const Iterator&) {
      if (!loop_->counting_) return it_ != end_;
      if (loop_->done_ < loop_->warmups_ + loop_->passes_) return true;
      Counter::Get().Finish(loop_->passes_);
      while (it_ != end_) ++it_;
      return false;
    }

   private:
    Loop* loop_;
    benchmark::State::StateIterator it_;
    benchmark::State::StateIterator end_;
  };

  Iterator begin() {
    auto it = state_.begin();
    auto end = state_.end();  // starts the library's timer
    counting_ = CountingInstructions() && !state_.error_occurred();
    if (counting_) {
      Counter::Get().StartPasses();
      if (warmups_ == 0) Counter::Get().StartCounting();
    }
    return Iterator(this, it, end);
  }
  Iterator end() { return Iterator(this, state_.begin(), state_.begin()); }

 private:
  benchmark::State& state_;
  int warmups_, passes_;
  int done_ = 0;
  bool counting_ = false;
};

// PauseTiming/ResumeTiming that also leave the paused part out of the instruction count.
inline void Pause(benchmark::State& state) {
  state.PauseTiming();
  Counter::Get().Pause();
}
inline void Resume(benchmark::State& state) {
  Counter::Get().Resume();
  state.ResumeTiming();
}

struct Ratio {
  std::string what;
  std::string measured;  // benchmark name, with its argument ("BM_Fetch/10000")
  std::string baseline;  // empty: `target` is an absolute time in milliseconds
  double target;         // the highest ratio (or time) that meets the target; 0: none, shown only
  bool cpu = false;      // show the processor time of the benchmark's thread, not the wall time
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal (bench/run reads the output from a pipe).
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {
    if (const char* file = std::getenv("KB_BENCH_INSTRUCTIONS")) {
      std::ifstream in(file);
      std::string name;
      double count = 0;
      while (in >> name >> count) instructions_[name] = count;
    }
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const auto& r : runs) {
      const bool single = r.run_type != Run::RT_Aggregate;
      if (single && r.repetitions <= 1) shown.push_back(r);
      if (!single) shown.push_back(r);
      if (r.error_occurred) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      const double cpu = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (!single) {
        if (r.aggregate_name == "median") medians_[name] = {seconds, cpu};
        continue;
      }
      single_[name].push_back({seconds, cpu});
      const double count = Counter::Get().TakePending();
      if (count >= 0) instructions_[name] = count;
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }
  // Seconds per iteration (wall or processor time): the median of the repetitions, or the
  // fastest with `fastest`; negative when the benchmark did not run.
  double Seconds(const std::string& name, bool cpu, bool fastest = false) const {
    auto one = single_.find(name);
    if (fastest && one != single_.end()) {
      double best = -1;
      for (const auto& [wall, thread] : one->second)
        if (best < 0 || (cpu ? thread : wall) < best) best = cpu ? thread : wall;
      return best;
    }
    if (auto it = medians_.find(name); it != medians_.end())
      return cpu ? it->second.second : it->second.first;
    if (one != single_.end() && !one->second.empty())
      return cpu ? one->second.back().second : one->second.back().first;
    return -1;
  }
  double Instructions(const std::string& name) const {
    auto it = instructions_.find(name);
    return it == instructions_.end() ? -1 : it->second;
  }
  // The counting run's result, for the timing run to read.
  void WriteInstructions(const std::string& path) const {
    std::ofstream out(path, std::ios::app);
    out.precision(15);
    for (const auto& [name, count] : instructions_) out << name << ' ' << count << '\n';
  }

 private:
  std::map<std::string, std::pair<double, double>> medians_;
  std::map<std::string, std::vector<std::pair<double, double>>> single_;
  std::map<std::string, double> instructions_;
};

// "1.23M" for an instruction count; "-" when none was counted.
inline std::string Count(double n) {
  if (n < 0) return "- ins";
  char text[32];
  if (n >= 1e9)
    std::snprintf(text, sizeof text, "%.3fG ins", n / 1e9);
  else if (n >= 1e6)
    std::snprintf(text, sizeof text, "%.3fM ins", n / 1e6);
  else if (n >= 1e3)
    std::snprintf(text, sizeof text, "%.2fk ins", n / 1e3);
  else
    std::snprintf(text, sizeof text, "%.0f ins", n);
  return text;
}
inline std::string Millis(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g ms", seconds * 1e3);
  return text;
}

// One line per goal, fields separated by '|': what; measured (instructions, time); baseline
// (instructions, time); the ratio in instructions and in time; the goal; the verdict (on
// instructions, with the time ratio's beside it where the two disagree).
inline void PrintRatios(const RatioReporter& reporter, const std::vector<Ratio>& ratios) {
  std::printf("\n");
  for (const Ratio& r : ratios) {
    const double a = reporter.Seconds(r.measured, r.cpu);
    if (a < 0) continue;
    const double ia = reporter.Instructions(r.measured);
    const char* clock = r.cpu ? " CPU" : "";
    if (r.baseline.empty()) {
      // An absolute time: the fastest repetition settles it; the median and the count beside it.
      const double best = reporter.Seconds(r.measured, r.cpu, true);
      std::printf("ratio %s | %s %s, %s%s (median %s) | | fastest %s | goal at most %.4g ms | %s\n",
                  r.what.c_str(), r.measured.c_str(), Count(ia).c_str(), Millis(best).c_str(), clock,
                  Millis(a).c_str(), Millis(best).c_str(), r.target,
                  r.target <= 0            ? "no goal"
                  : best * 1e3 <= r.target ? "met"
                                           : "NOT MET");
      continue;
    }
    const double b = reporter.Seconds(r.baseline, r.cpu);
    if (b <= 0) continue;
    const double ib = reporter.Instructions(r.baseline);
    const bool counted = ia >= 0 && ib > 0;
    const double ratio = counted ? ia / ib : a / b;
    char figures[96];
    if (counted)
      std::snprintf(figures, sizeof figures, "%.3fx ins (time %.2fx)", ia / ib, a / b);
    else
      std::snprintf(figures, sizeof figures, "time %.2fx (not counted)", a / b);
    char goal[48] = "no goal";
    if (r.target > 0) std::snprintf(goal, sizeof goal, "goal at most %.3gx", r.target);
    // Judged on instructions; where the time ratio says otherwise, its verdict is printed beside.
    const bool met = ratio <= r.target;
    const bool timeMet = a / b <= r.target;
    const char* verdict = r.target <= 0                ? "no goal"
                          : !counted || met == timeMet ? (met ? "met" : "NOT MET")
                          : met                        ? "met in instructions, NOT MET in time"
                                                       : "NOT MET in instructions, met in time";
    std::printf("ratio %s | %s %s, %s%s | %s %s, %s%s | %s | %s | %s\n", r.what.c_str(), r.measured.c_str(),
                Count(ia).c_str(), Millis(a).c_str(), clock, r.baseline.c_str(), Count(ib).c_str(),
                Millis(b).c_str(), clock, figures, goal, verdict);
  }
  std::fflush(stdout);
}

// Every benchmark a ratio names, as a filter (the counting run measures only those).
inline std::string NamedBenchmarks(const std::vector<Ratio>& ratios) {
  std::string filter;
  for (const Ratio& r : ratios)
    for (const std::string* name : {&r.measured, &r.baseline})
      if (!name->empty()) filter += (filter.empty() ? "" : "|") + *name;
  // The library's full names carry options after the arguments ("/iterations:20", "/real_time").
  return "^(" + filter + ")(/[a-z_]+(:[0-9.]+)?)*$";
}

// main() of a benchmark program with ratios.
inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  if (CountingInstructions()) {
    if (!ratios.empty()) benchmark::RunSpecifiedBenchmarks(&reporter, NamedBenchmarks(ratios));
    reporter.WriteInstructions(CallgrindFolder() + "/instructions");
  } else {
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter, ratios);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace kbbench
