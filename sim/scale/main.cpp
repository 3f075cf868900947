// kb-sim-scale: plays a scale on a serial line or a TCP port until interrupted.
//
//   kb-sim-scale --pty DIR            make a pseudo-terminal pair DIR/ttyA (the program's side,
//                                     to map as a COM port) and DIR/ttyB (the scale's side)
//   kb-sim-scale --serial DEVICE      send on an existing device
//   kb-sim-scale --tcp PORT           listen on 127.0.0.1:PORT (0: any, printed)
//   --format fixed|bracketed  --weights 10.5,10.5,12  (a trailing 'u' marks unstable: 10.5u; a
//                                     trailing 'h' holds the box on the scale: 10.5h)
//   --interval MS  --repeat  --corrupt N  --request CHAR  --decimals N  --width N
// A line "take" on standard input lifts the held box (its weight gives way to the rest of the
// sequence), as an operator takes a box off the scale; end of input changes nothing.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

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
}  // namespace

int main(int argc, char** argv) {
  sim::FrameSpec spec;
  std::string pty, serial, weights;
  int tcp = -1, interval = 200, corrupt = 0;
  bool repeat = false;
  char request = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) std::exit(Usage());
      return argv[++i];
    };
    if (a == "--pty")
      pty = value();
    else if (a == "--serial")
      serial = value();
    else if (a == "--tcp")
      tcp = std::atoi(value().c_str());
    else if (a == "--format")
      spec.Format = value() == "bracketed" ? sim::FrameFormat::Bracketed : sim::FrameFormat::Fixed;
    else if (a == "--weights")
      weights = value();
    else if (a == "--interval")
      interval = std::atoi(value().c_str());
    else if (a == "--repeat")
      repeat = true;
    else if (a == "--corrupt")
      corrupt = std::atoi(value().c_str());
    else if (a == "--request")
      request = value()[0];
    else if (a == "--decimals")
      spec.Decimals = std::atoi(value().c_str());
    else if (a == "--width")
      spec.Width = std::atoi(value().c_str());
    else
      return Usage();
  }
  if (pty.empty() == serial.empty() ? tcp < 0 : tcp >= 0) return Usage();
  if (spec.Format == sim::FrameFormat::Bracketed) spec.Start.clear();

  sim::ScaleSim scale(spec);
  scale.IntervalMs = interval;
  scale.Repeat = repeat;
  scale.CorruptEvery = corrupt;
  scale.RequestChar = request;
  if (!weights.empty()) {
    scale.Sequence.clear();
    std::stringstream ss(weights);
    std::string item;
    while (std::getline(ss, item, ',')) {
      sim::Reading r;
      if (!item.empty() && (item.back() == 'h' || item.back() == 'H')) {
        r.Hold = true;
        item.pop_back();
      }
      if (!item.empty() && (item.back() == 'u' || item.back() == 'U')) {
        r.Stable = false;
        item.pop_back();
      }
      r.Weight = std::atof(item.c_str());
      scale.Sequence.push_back(r);
    }
  }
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
  // Boxes taken off the scale, one "take" line each.
  std::thread([&scale] {
    char line[64];
    while (std::fgets(line, sizeof line, stdin))
      if (std::strncmp(line, "take", 4) == 0) scale.Take();
  }).detach();
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  scale.Stop();
  return 0;
}
