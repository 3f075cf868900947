#pragma once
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
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> received_;
};

}  // namespace sim
