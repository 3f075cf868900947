#pragma once
// Runs the accept loop of a bound httplib server on a thread of its own. The server's stop()
// does nothing while the loop has not begun, and a loop begun after it then accepts for ever:
// Start returns once the loop runs, and Stop repeats stop() until the loop has ended, so a
// server stopped right after it started (or while its thread is still waiting to be scheduled)
// is never left running.
#include <httplib.h>

#include <chrono>
#include <future>
#include <thread>

namespace sim {

class HttpServerThread {
 public:
  HttpServerThread() = default;
  ~HttpServerThread() { Stop(); }
  HttpServerThread(const HttpServerThread&) = delete;
  HttpServerThread& operator=(const HttpServerThread&) = delete;

  // server is bound already (bind_to_port or bind_to_any_port) and outlives Stop. Connections
  // made before the loop runs wait in the socket's backlog.
  void Start(httplib::Server& server) {
    server_ = &server;
    std::promise<void> ended;
    ended_ = ended.get_future();
    thread_ = std::thread([s = server_, e = std::move(ended)]() mutable {
      s->listen_after_bind();
      e.set_value();
    });
    // Waits a while for the loop (Stop copes with a loop that is still starting).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server.is_running() && std::chrono::steady_clock::now() < limit &&
           ended_.wait_for(std::chrono::microseconds(200)) != std::future_status::ready) {
    }
  }

  bool Running() const { return thread_.joinable(); }

  void Stop() {
    if (!thread_.joinable()) return;
    do server_->stop();
    while (ended_.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
    thread_.join();
    server_ = nullptr;
  }

 private:
  httplib::Server* server_ = nullptr;
  std::thread thread_;
  std::future<void> ended_;
};

}  // namespace sim
