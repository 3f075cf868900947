// kb-sim-label-printer: a network label printer on TCP.
//
//   kb-sim-label-printer [--host H] [--port N] [--record FOLDER]
//
// Listens on H (127.0.0.1) port N (9100; 0 takes a free one), prints the port as the first line
// of standard output and records the bytes of every connection into FOLDER/connection-NNNN.prn
// (the current folder when not given), one file per connection. Runs until SIGINT or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "LabelPrinterSim.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) {
  g_stop = 1;
}

// A TCP port of 0 to 65535, written in decimal digits only; -1 otherwise.
int ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  const long port = std::strtol(text.c_str(), nullptr, 10);
  return port <= 65535 ? static_cast<int>(port) : -1;
}
}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1", folder = ".";
  int port = 9100;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--host" || a == "--port" || a == "--record") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--host")
        host = v;
      else if (a == "--port") {
        port = ParsePort(v);
        if (port < 0) {
          std::cerr << "kb-sim-label-printer: invalid port: " << v << "\n";
          return 2;
        }
      } else
        folder = v;
    } else {
      std::cerr << "usage: kb-sim-label-printer [--host H] [--port N] [--record FOLDER]\n";
      return 2;
    }
  }
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  sim::LabelPrinterSim printer;
  try {
    std::cout << printer.Start(port, host, folder) << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "kb-sim-label-printer: " << e.what() << "\n";
    return 1;
  }
  while (!g_stop) pause();
  printer.Stop();
  return 0;
}
