// kb-sim-rfid-antenna: an RFID antenna on 127.0.0.1:PORT. Prints what the station sends;
// each line typed on the standard input is sent as a tag read ("raw TEXT" sends TEXT as is).
// Two lines are commands answered by one line each, for a program that drives the antenna:
// "tag TAG N" sends the read of TAG N times in a row, as an antenna reads a trolley that stays
// before it ("ok"); "accepted" says how many stations connected since it started ("accepted N").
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
    if (line == "accepted") {
      std::printf("accepted %d\n", antenna.Accepted());
      std::fflush(stdout);
      continue;
    }
    if (line.rfind("tag ", 0) == 0) {
      const std::string rest = line.substr(4);
      const size_t space = rest.rfind(' ');
      const std::string tag = space == std::string::npos ? rest : rest.substr(0, space);
      const std::string count = space == std::string::npos ? "1" : rest.substr(space + 1);
      if (tag.empty() || count.empty() || count.size() > 3 ||
          count.find_first_not_of("0123456789") != std::string::npos || std::stoi(count) < 1) {
        std::printf("error: tag TAG N, N a whole number from 1\n");
      } else {
        for (int i = std::stoi(count); i > 0; --i) antenna.SendTag(tag);
        std::printf("ok\n");
      }
      std::fflush(stdout);
      continue;
    }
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
