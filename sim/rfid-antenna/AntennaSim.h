#pragma once
// An RFID antenna for tests and the demo: a TCP server on loopback, served from its own thread.
// It keeps what its clients send (the station's greeting, "<address>:<port>") and sends tag
// reads on command: each tag between two delimiters, as the antenna reports them.
//
//   sim::AntennaSim antenna("#");
//   int port = antenna.Start();          // 0 = any free port
//   antenna.Received();                  // what the station sent (its greeting)
//   antenna.SendTag("KQ47XY");           // "#KQ47XY#" to every client
//   antenna.SendRaw("#KQ47XY#KQ48XZ#");
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"

namespace sim {

class AntennaSim {
 public:
  explicit AntennaSim(std::string delimiter = "#");
  ~AntennaSim();

  int Start(int port = 0);
  void Stop();
  void SendTag(const std::string& tag);
  void SendRaw(const std::string& text);
  void DropClients();
  int Clients() const;
  // How many stations connected since it started.
  int Accepted() const;
  // What the clients have sent so far.
  std::string Received() const;

 private:
  void Run();
  std::string delimiter_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  LoopbackServer server_;
  mutable std::mutex mutex_;
  std::string text_;
};

}  // namespace sim
