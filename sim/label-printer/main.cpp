// kb-sim-label-printer: a network label printer on TCP.
//
//   kb-sim-label-printer [--host H] [--port N] [--record FOLDER] [--reset-every K [--reset-after B]]
//
// Listens on H (127.0.0.1) port N (9100; 0 takes a free one), prints the port as the first line
// of standard output and records the bytes of every connection into FOLDER/connection-NNNN.prn
// (the current folder when not given), one file per connection. With --reset-every K every K-th
// connection is reset once B bytes of it were read (--reset-after), or once the sender closed its
// side when B is not given: a printer that loses the label it took. Runs until SIGINT or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "Arguments.h"
#include "LabelPrinterSim.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) {
  g_stop = 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1", folder = ".";
  int port = 9100;
  sim::PrinterResets resets;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--host" || a == "--port" || a == "--record" || a == "--reset-every" || a == "--reset-after") &&
        i + 1 < argc) {
      const std::string v = argv[++i];
      try {
        if (a == "--host")
          host = v;
        else if (a == "--port")
          port = sim::Port(a, v);
        else if (a == "--reset-every")
          resets.every = static_cast<int>(sim::WholeNumber(a, v, 1, 1000000));
        else if (a == "--reset-after")
          resets.after = sim::WholeNumber(a, v, 0, 1L << 30);
        else
          folder = sim::WritableFolder(a, v);
      } catch (const sim::BadArgument& e) {
        std::cerr << "kb-sim-label-printer: " << e.what() << "\n";
        return 2;
      }
    } else {
      std::cerr << "usage: kb-sim-label-printer [--host H] [--port N] [--record FOLDER] [--reset-every K "
                   "[--reset-after B]]\n";
      return 2;
    }
  }
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  sim::LabelPrinterSim printer;
  printer.SetResets(resets);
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
