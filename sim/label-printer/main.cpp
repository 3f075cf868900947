// kb-sim-label-printer: a network label printer on TCP, or a serial one on a pseudo-terminal.
//
//   kb-sim-label-printer [--host H] [--port N] [--record FOLDER] [--labels FOLDER]
//                        [--reset-every K [--reset-after B]] [--close-at-end]
//   kb-sim-label-printer --pty [--record FOLDER] [--labels FOLDER] [--link PATH]
//
// Listens on H (127.0.0.1) port N (9100; 0 takes a free one), prints the port as the first line
// of standard output and records the bytes of every connection into FOLDER/connection-NNNN.prn
// (the current folder when not given), one file per connection. With --labels, every label it
// prints (a format that reached its "^XZ"; "~JA" discards an open one, and so does switching it
// off or unplugging it) is written to that folder as label-NNNN.prn. With
// --reset-every K every K-th connection is reset once B bytes of it were read (--reset-after), or
// once the sender closed its side when B is not given: a printer that loses the label it took. With
// --close-at-end it closes each connection as soon as it has read the format's end, leaving the
// rest (the sender's line end) unread: the sender sees a reset, the label prints. A line "stall MS"
// on standard input stops the printer reading for MS milliseconds (0 to 3600000), the connection
// it reads and new ones alike, as a paper or ribbon change does, after which it reads on by itself;
// "stop" stops it so until "go" (which also ends a stall); "off" switches it off (it no longer
// listens: connections are refused; the one it read is reset and an open format is lost) until
// "on" (it listens again on the same port); each is answered "ok" once done.
//
// With --pty it makes a pseudo-terminal of its own, prints "serial PATH" (the /dev/pts path to map
// as the program's port, or with --link the link PATH it makes to it) and appends every byte read
// to FOLDER/serial.prn. A line "stop" on standard
// input stops the printer as a paper or ribbon change does (it sends XOFF and reads no more), a
// line "go" lets it take data again (XON); each is answered "ok" once done. "stall MS" stops it so
// for MS milliseconds, then lets it go by itself (answered "ok" once stopped). With --link,
// "unplug" takes the device away (the link goes and the line hangs up, as a USB printer unplugged
// or switched off) and "plug" brings a new line under the same link.
// Runs until SIGINT or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "Arguments.h"
#include "Commands.h"
#include "LabelPrinterSim.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) {
  g_stop = 1;
}

// The milliseconds of a "stall MS" command; false when the line is no such command.
bool StallCommand(const std::string& line, std::chrono::milliseconds& ms) {
  if (line.rfind("stall ", 0) != 0) return false;
  try {
    ms = std::chrono::milliseconds(sim::WholeNumber("stall", line.substr(6), 0, 3600000));
  } catch (const sim::BadArgument&) {
    return false;
  }
  return true;
}

// The commands of the network printer alone ("off", "on") and of the serial one ("unplug",
// "plug"); false when the line is none of them.
bool PowerCommand(sim::LabelPrinterSim& printer, const std::string& line) {
  if (line == "off")
    printer.SwitchOff();
  else if (line == "on")
    printer.SwitchOn();
  else
    return false;
  return true;
}
bool PowerCommand(sim::SerialLabelPrinterSim& printer, const std::string& line) {
  if (line == "unplug")
    printer.Unplug();
  else if (line == "plug")
    printer.Plug();
  else
    return false;
  return true;
}

// Answers the operator's "stall MS", "stop" and "go" on standard input, for either printer, and
// the commands of its power.
template <class Printer>
void AnswerStops(Printer& printer) {
  sim::AnswerCommands([&printer](const std::string& line) -> std::string {
    if (std::chrono::milliseconds ms{}; StallCommand(line, ms)) {
      printer.Stall(ms);
      return "ok";
    }
    if (PowerCommand(printer, line)) return "ok";
    if (line != "stop" && line != "go") return "error: unknown command";
    printer.Hold(line == "stop");
    return "ok";
  });
}

// The serial printer: its line, its record, and the operator's stops from standard input.
int Serial(const std::string& folder, const std::string& link, const std::string& labels) {
  sim::SerialLabelPrinterSim printer;
  try {
    const std::string line = printer.Start(folder + "/serial.prn", link, labels);
    std::cout << "serial " << line << std::endl;
  } catch (const sim::BadArgument& e) {
    std::cerr << "kb-sim-label-printer: --record: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "kb-sim-label-printer: " << e.what() << "\n";
    return 1;
  }
  AnswerStops(printer);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  printer.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1", folder = ".";
  int port = 9100;
  sim::PrinterResets resets;
  bool pty = false, closeAtEnd = false;
  std::string link, labels;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--pty") {
      pty = true;
    } else if (a == "--close-at-end") {
      closeAtEnd = true;
    } else if ((a == "--host" || a == "--port" || a == "--record" || a == "--reset-every" ||
                a == "--reset-after" || a == "--link" || a == "--labels") &&
               i + 1 < argc) {
      const std::string v = argv[++i];
      try {
        if (a == "--host")
          host = v;
        else if (a == "--link")
          link = v;
        else if (a == "--labels")
          labels = sim::WritableFolder(a, v);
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
                   "[--reset-after B]] [--close-at-end] [--labels FOLDER]\n"
                   "       kb-sim-label-printer --pty [--record FOLDER] [--labels FOLDER] [--link PATH]\n";
      return 2;
    }
  }
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  if (pty) return Serial(folder, link, labels);
  sim::LabelPrinterSim printer;
  printer.SetResets(resets);
  printer.SetCloseAtFormatEnd(closeAtEnd);
  printer.SetLabelFolder(labels);
  try {
    std::cout << printer.Start(port, host, folder) << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "kb-sim-label-printer: " << e.what() << "\n";
    return 1;
  }
  AnswerStops(printer);
  while (!g_stop) pause();
  printer.Stop();
  return 0;
}
