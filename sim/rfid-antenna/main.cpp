// kb-sim-rfid-antenna: an RFID antenna on 127.0.0.1:PORT. Prints what the station sends;
// each line typed on the standard input is sent as a tag read ("raw TEXT" sends TEXT as is).
//
//   kb-sim-rfid-antenna [--port PORT] [--delimiter TEXT]
#include <cstdio>
#include <iostream>
#include <string>

#include "AntennaSim.h"
#include "Arguments.h"

namespace {
int Usage() {
  std::fprintf(stderr, "usage: kb-sim-rfid-antenna [--port PORT] [--delimiter TEXT]\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::string delimiter = "#";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--port" && i + 1 < argc) {
      try {
        port = sim::Port(a, argv[++i]);
      } catch (const sim::BadArgument& e) {
        std::fprintf(stderr, "kb-sim-rfid-antenna: %s\n", e.what());
        return Usage();
      }
    } else if (a == "--delimiter" && i + 1 < argc) {
      delimiter = argv[++i];
    } else {
      return Usage();
    }
  }
  sim::AntennaSim antenna(delimiter);
  try {
    std::printf("tcp 127.0.0.1:%d\n", antenna.Start(port));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kb-sim-rfid-antenna: %s\n", e.what());
    return 1;
  }
  std::fflush(stdout);
  std::string line;
  size_t shown = 0;
  while (std::getline(std::cin, line)) {
    const std::string got = antenna.Received();
    if (got.size() > shown) {
      std::printf("received: %s\n", got.substr(shown).c_str());
      shown = got.size();
    }
    if (line.rfind("raw ", 0) == 0)
      antenna.SendRaw(line.substr(4));
    else if (!line.empty())
      antenna.SendTag(line);
    std::fflush(stdout);
  }
  antenna.Stop();
  return 0;
}
