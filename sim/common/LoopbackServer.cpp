#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace sim {

int LoopbackServer::Listen(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("cannot create a socket");
  int one = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 4) != 0) {
    Close();
    throw std::runtime_error("cannot listen on port " + std::to_string(port));
  }
  socklen_t len = sizeof addr;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

void LoopbackServer::Close() {
  DropClients();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void LoopbackServer::Poll(int timeoutMs, const std::function<void(const std::string&)>& onData) {
  std::vector<pollfd> fds{{fd_, POLLIN, 0}};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int c : clients_) fds.push_back({c, POLLIN, 0});
  }
  if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
  for (const pollfd& p : fds) {
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    if (p.fd == fd_) {
      const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      std::lock_guard<std::mutex> lock(mutex_);
      if (c >= 0) {
        clients_.push_back(c);
        ++accepted_;
      }
      continue;
    }
    char buf[512];
    const ssize_t n = read(p.fd, buf, sizeof buf);
    if (n > 0) {
      onData(std::string(buf, static_cast<size_t>(n)));
      continue;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(clients_.begin(), clients_.end(), p.fd);
    if (it != clients_.end()) {
      close(*it);
      clients_.erase(it);
    }
  }
}

void LoopbackServer::Send(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < clients_.size();) {
    if (send(clients_[i], bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) {
      close(clients_[i]);
      clients_.erase(clients_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

void LoopbackServer::DropClients() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int c : clients_) {
    shutdown(c, SHUT_RDWR);
    close(c);
  }
  clients_.clear();
}

int LoopbackServer::Clients() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(clients_.size());
}

int LoopbackServer::Accepted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

}  // namespace sim
