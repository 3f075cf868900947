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
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> received_;
};

}  // namespace sim
