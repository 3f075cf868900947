#include "LabelPrinterSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace sim {

int LabelPrinterSim::Start(int port, const std::string& host, const std::string& folder) {
  Stop();
  folder_ = folder;
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  const int one = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    close(fd_);
    fd_ = -1;
    throw std::runtime_error("invalid host " + host);
  }
  // A printer started again on the port it had may find the port briefly taken by another
  // process's connection (the system hands it out as a local port once free): wait for it.
  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int ligado;
  while ((ligado = bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) != 0 && errno == EADDRINUSE &&
         port != 0 && std::chrono::steady_clock::now() < fim)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (ligado != 0 || listen(fd_, 16) != 0) {
    close(fd_);
    fd_ = -1;
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  }
  socklen_t len = sizeof addr;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  stop_ = false;
  thread_ = std::thread([this] { Loop(); });
  return port_;
}

void LabelPrinterSim::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void LabelPrinterSim::Loop() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    size_t number;
    {
      std::lock_guard lock(mutex_);
      number = received_.size() + 1;
    }
    const bool reset = resets_.every > 0 && number % static_cast<size_t>(resets_.every) == 0;
    std::string data;
    char buf[4096];
    while (!stop_) {
      if (reset && resets_.after >= 0 && data.size() >= static_cast<size_t>(resets_.after)) break;
      pollfd c{client, POLLIN, 0};
      if (poll(&c, 1, 50) <= 0) continue;
      size_t want = sizeof buf;
      if (reset && resets_.after >= 0)
        want = std::min(want, static_cast<size_t>(resets_.after) - data.size());
      const ssize_t n = read(client, buf, want);
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
    }
    if (reset) {
      // A close without lingering resets the connection, whatever the sender still had on its way.
      const linger abort{1, 0};
      setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    close(client);
    {
      std::lock_guard lock(mutex_);
      received_.push_back(data);
    }
    if (!folder_.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "/connection-%04zu.prn", number);
      // A recording that cannot be written is said at once, never dropped without a word.
      std::ofstream out(folder_ + name, std::ios::binary);
      if (!out || !(out << data) || !out.flush())
        std::fprintf(stderr, "label printer: cannot write %s%s: connection %zu not recorded\n",
                     folder_.c_str(), name, number);
    }
    cv_.notify_all();
  }
}

std::string LabelPrinterSim::Received(size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, timeout, [&] { return received_.size() > n; });
  return received_.size() > n ? received_[n] : std::string();
}

size_t LabelPrinterSim::Connections() {
  std::lock_guard lock(mutex_);
  return received_.size();
}

bool LabelPrinterSim::WaitConnections(size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout, [&] { return received_.size() >= n; });
}

}  // namespace sim
