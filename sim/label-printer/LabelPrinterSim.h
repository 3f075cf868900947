#pragma once
// Label printers for tests and for the simulator program: a network one and a serial one.
//
// A network label printer: listens on TCP (127.0.0.1 unless told otherwise), accepts
// connections one after the other and keeps every byte of each connection, in order. When a
// folder is given, each connection is also written to "<folder>/connection-NNNN.prn" (NNNN from
// 0001) once it closes.
//
//   sim::LabelPrinterSim printer;
//   int port = printer.Start(0);          // 0: any free port
//   ... send a label to tcp:127.0.0.1:port ...
//   printer.Received(0)                   // the bytes of the first connection, after it closed
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// A printer that loses some labels: every `every`-th connection (counting from 1) is reset once
// the printer has read `after` bytes of it, or, when `after` is negative, once the sender closed
// its side (the printer took the whole label and then lost it: head opened, media out, power
// cut). What it read is recorded as for any other connection.
struct PrinterResets {
  int every = 0;  // 0: never
  long after = -1;
};

class LabelPrinterSim {
 public:
  LabelPrinterSim() = default;
  ~LabelPrinterSim() { Stop(); }
  LabelPrinterSim(const LabelPrinterSim&) = delete;
  LabelPrinterSim& operator=(const LabelPrinterSim&) = delete;

  // Listens and starts accepting; returns the port. Throws std::runtime_error.
  int Start(int port = 9100, const std::string& host = "127.0.0.1", const std::string& folder = "");
  void Stop();
  int Port() const { return port_; }
  // Set before Start.
  void SetResets(PrinterResets resets) { resets_ = resets; }
  // The printer stops reading for `ms` milliseconds from now (its paper or ribbon is being
  // changed, its cover is open), neither the connection it is reading nor new ones (the system
  // still completes their connection), then reads on. A stall while one runs ends at the later end.
  void Stall(std::chrono::milliseconds ms);
  // Hold(true) stops it reading until Hold(false), which also ends a stall.
  void Hold(bool held);
  // Whether it stalls now.
  bool Stalled() const;

  // The bytes of the n-th connection (0-based) once it has closed; "" after the timeout.
  std::string Received(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  size_t Connections();
  // Waits until at least n connections have closed.
  bool WaitConnections(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  void Loop();

  int fd_ = -1;
  int port_ = 0;
  std::string folder_;
  PrinterResets resets_;
  std::atomic<bool> stop_{false};
  // The end of the current stall, in steady-clock ticks (0: none).
  std::atomic<std::chrono::steady_clock::rep> stalledUntil_{0};
  std::atomic<bool> held_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> received_;
};

// A serial label printer on a pseudo-terminal of its own: the program writes to Path() (a /dev/pts
// path, as a COM port maps to one) and every byte it sends is kept, in order. The line uses
// software flow control, as a serial label printer's does: Hold(true) sends XOFF and reads no
// more (the paper or the ribbon is being changed), so the program's writes stop at once;
// Hold(false) sends XON and reads on. When a file is given, what is read is appended to it as it
// comes.
class SerialLabelPrinterSim {
 public:
  SerialLabelPrinterSim() = default;
  ~SerialLabelPrinterSim() { Stop(); }
  SerialLabelPrinterSim(const SerialLabelPrinterSim&) = delete;
  SerialLabelPrinterSim& operator=(const SerialLabelPrinterSim&) = delete;

  // Makes the line and starts reading; returns its path. Throws std::runtime_error.
  std::string Start(const std::string& file = "");
  void Stop();
  const std::string& Path() const { return path_; }
  void Hold(bool held);
  // Holds the line for `ms` milliseconds from now, then lets it go again by itself (a stall while
  // one runs ends at the later end).
  void Stall(std::chrono::milliseconds ms);
  // Every byte read so far.
  std::string Received();

 private:
  void Loop();

  int master_ = -1;
  int slave_ = -1;  // kept open: the line stays up between the program's openings
  std::string path_;
  std::string file_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> held_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::string received_;
  // The timed stall: its end, and the thread that lets the line go then.
  std::mutex stallMutex_;
  std::condition_variable stallCv_;
  std::chrono::steady_clock::time_point stallEnd_{};
  bool stalling_ = false;
  std::thread stallThread_;
};

}  // namespace sim
