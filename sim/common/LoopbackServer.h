#pragma once
// A TCP server on 127.0.0.1 for the simulators: accepts clients, hands what they send to the
// caller, sends to all of them. Poll is called from the simulator's own thread; Send,
// DropClients, Clients and Accepted may be called from any thread.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer() { Close(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Listens on the port (0: any free one); returns the port. Throws std::runtime_error.
  int Listen(int port = 0);
  bool Listening() const { return fd_ >= 0; }
  void Close();
  // Waits up to timeoutMs for clients and data; each client's data goes to onData.
  void Poll(int timeoutMs, const std::function<void(const std::string&)>& onData);
  void Send(const std::string& bytes);
  void DropClients();
  int Clients() const;
  // How many clients it accepted since it listens (each one then gets what Send sends).
  int Accepted() const;

 private:
  int fd_ = -1;
  mutable std::mutex mutex_;
  std::vector<int> clients_;
  int accepted_ = 0;
};

}  // namespace sim
