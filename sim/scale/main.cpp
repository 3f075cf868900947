// kb-sim-scale: plays a scale on a serial line or a TCP port until interrupted.
//
//   kb-sim-scale --pty DIR            make a pseudo-terminal pair DIR/ttyA (the program's side,
//                                     to map as a COM port) and DIR/ttyB (the scale's side)
//   kb-sim-scale --serial DEVICE      send on an existing device
//   kb-sim-scale --tcp PORT           listen on 127.0.0.1:PORT (0: any, printed)
//   --format fixed|bracketed  --weights 10.5,10.5,12  (a trailing 'u' marks unstable: 10.5u; a
//                                     trailing 'h' holds the box on the scale: 10.5h; '_' is one
//                                     interval of silence; '#' and hexadecimal digits are bytes
//                                     sent as they stand, garbage or a frame cut short: #022039390d)
//   --interval MS  --repeat  --corrupt N  --request CHAR  --decimals N  --width N
// A line "take" on standard input lifts the held box (its weight gives way to the rest of the
// sequence), as an operator takes a box off the scale; a line "load W,..." (the --weights form)
// replaces the sequence from the next frame on, as a box put on or taken off a running scale; a
// line "wait" waits until the sequence's last reading went out (all before it did); each command is answered
// on standard output by "ok" (or "error: ...") once it is queued. End of input changes nothing.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Arguments.h"
#include "Commands.h"
#include "PtyPair.h"
#include "ScaleSim.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
  g_stop = 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: kb-sim-scale (--pty DIR | --serial DEVICE | --tcp PORT) [--format fixed|bracketed]\n"
               "       [--weights W[u][h],...] [--interval MS] [--repeat] [--corrupt N] [--request CHAR]\n"
               "       [--decimals N] [--width N]\n");
  return 2;
}

// The heaviest weight (either sign) a frame may carry.
constexpr double kMaxWeight = 999999;

// "#HH...": the bytes given in hexadecimal, at least one.
std::string RawBytes(const std::string& item) {
  const std::string digits = item.substr(1);
  if (digits.empty() || digits.size() % 2 != 0 ||
      digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw sim::BadArgument("--weights: '" + item + "' is not '#' and pairs of hexadecimal digits");
  std::string bytes;
  for (size_t i = 0; i < digits.size(); i += 2)
    bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return bytes;
}

// "W[u][h],...": each weight a decimal number (a trailing 'u' marks it unstable, a trailing 'h'
// holds it on the scale until it is taken), '_' one interval of silence, '#HH...' raw bytes.
std::vector<sim::Reading> ParseWeights(const std::string& text) {
  std::vector<sim::Reading> readings;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    sim::Reading r;
    if (item == "_") {
      r.Silent = true;
      readings.push_back(r);
      continue;
    }
    if (!item.empty() && item[0] == '#') {
      r.Raw = RawBytes(item);
      readings.push_back(r);
      continue;
    }
    if (!item.empty() && (item.back() == 'h' || item.back() == 'H')) {
      r.Hold = true;
      item.pop_back();
    }
    if (!item.empty() && (item.back() == 'u' || item.back() == 'U')) {
      r.Stable = false;
      item.pop_back();
    }
    r.Weight = sim::DecimalNumber("--weights", item, -kMaxWeight, kMaxWeight);
    readings.push_back(r);
  }
  if (readings.empty() || text.back() == ',')
    throw sim::BadArgument("--weights: '" + text + "' has an empty weight");
  return readings;
}
}  // namespace

int main(int argc, char** argv) {
  sim::FrameSpec spec;
  std::string pty, serial;
  std::vector<sim::Reading> weights;
  int tcp = -1, interval = 200, corrupt = 0;
  bool repeat = false;
  char request = 0;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw sim::BadArgument(a + " needs a value");
        return argv[++i];
      };
      if (a == "--pty") {
        pty = value();
      } else if (a == "--serial") {
        serial = value();
      } else if (a == "--tcp") {
        tcp = sim::Port(a, value());
      } else if (a == "--format") {
        const std::string f = value();
        if (f != "fixed" && f != "bracketed")
          throw sim::BadArgument("--format: '" + f + "' is not a format (fixed or bracketed)");
        spec.Format = f == "bracketed" ? sim::FrameFormat::Bracketed : sim::FrameFormat::Fixed;
      } else if (a == "--weights") {
        weights = ParseWeights(value());
      } else if (a == "--interval") {
        interval = static_cast<int>(sim::WholeNumber(a, value(), 1, 3600000));
      } else if (a == "--repeat") {
        repeat = true;
      } else if (a == "--corrupt") {
        corrupt = static_cast<int>(sim::WholeNumber(a, value(), 0, 1000000));
      } else if (a == "--request") {
        const std::string r = value();
        if (r.size() != 1) throw sim::BadArgument("--request: '" + r + "' is not one character");
        request = r[0];
      } else if (a == "--decimals") {
        spec.Decimals = static_cast<int>(sim::WholeNumber(a, value(), 0, 6));
      } else if (a == "--width") {
        spec.Width = static_cast<int>(sim::WholeNumber(a, value(), 1, 16));
      } else {
        return Usage();
      }
    }
  } catch (const sim::BadArgument& e) {
    std::fprintf(stderr, "kb-sim-scale: %s\n", e.what());
    return Usage();
  }
  if (pty.empty() == serial.empty() ? tcp < 0 : tcp >= 0) return Usage();
  if (spec.Format == sim::FrameFormat::Bracketed) spec.Start.clear();

  sim::ScaleSim scale(spec);
  scale.IntervalMs = interval;
  scale.Repeat = repeat;
  scale.CorruptEvery = corrupt;
  scale.RequestChar = request;
  if (!weights.empty()) scale.Sequence = weights;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::unique_ptr<sim::PtyPair> pair;
  try {
    if (!pty.empty()) {
      pair = std::make_unique<sim::PtyPair>(pty);
      scale.StartSerial(pair->B());
      std::printf("serial %s\n", pair->A().c_str());
    } else if (!serial.empty()) {
      scale.StartSerial(serial);
      std::printf("serial %s\n", serial.c_str());
    } else {
      std::printf("tcp 127.0.0.1:%d\n", scale.StartTcp(tcp));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kb-sim-scale: %s\n", e.what());
    return 1;
  }
  std::fflush(stdout);
  // Boxes taken off the scale, one "take" line each, and new loads.
  sim::AnswerCommands([&scale](const std::string& line) -> std::string {
    if (line == "take") {
      scale.Take();
    } else if (line == "wait") {
      while (!scale.PlayedThrough()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else if (line.rfind("load ", 0) == 0) {
      try {
        scale.Load(ParseWeights(line.substr(5)));
      } catch (const sim::BadArgument& e) {
        return std::string("error: ") + e.what();
      }
    } else {
      return "error: unknown command";
    }
    return "ok";
  });
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  scale.Stop();
  return 0;
}
