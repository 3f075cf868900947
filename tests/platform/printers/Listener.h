/*
 * A background thread takes one connection at a time, reads it until the peer ends it and only
 * then publishes its bytes under the mutex. Callers get the port, send to it, and wait on the
 * condition variable for a connection by its index.
 */
#pragma once
// A TCP listener on 127.0.0.1 that plays a network printer: it accepts connections and keeps the
// bytes of each one, in order.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class PrinterListener {
 public:
  PrinterListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd_, 8);
    socklen_t len = sizeof addr;
    // The address was bound with port 0, so the kernel picked a free port; it is read back here.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because the loop uses the listening socket at once.
    thread_ = std::thread([this] { Loop(); });
  }
  ~PrinterListener() {
    stop_ = true;
    // Joined before the close, so the loop never polls a closed descriptor; a peer that keeps its
    // connection open holds this up.
    thread_.join();
    close(fd_);
  }
  int Port() const { return port_; }

  // The bytes of the n-th connection (0-based) once it has closed; "" after the timeout.
  std::string Received(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, timeout, [&] { return received_.size() > n; });
    // A connection that closed without sending also gives "".
    return received_.size() > n ? received_[n] : std::string();
  }
  size_t Connections() {
    std::lock_guard lock(mutex_);
    return received_.size();
  }

 private:
  void Loop() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 50 ms limit lets an idle loop notice the stop flag.
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string data;
      char buf[4096];
      ssize_t n;
      while ((n = read(client, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
      // The peer can see this close before the bytes are listed, so a count taken right then may
      // lag by one.
      close(client);
      {
        std::lock_guard lock(mutex_);
        received_.push_back(std::move(data));
      }
      cv_.notify_all();
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> received_;
};

}  // namespace testsupport
