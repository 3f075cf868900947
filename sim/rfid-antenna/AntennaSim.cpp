#include "AntennaSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace sim {

AntennaSim::AntennaSim(std::string delimiter) : delimiter_(std::move(delimiter)) {}

AntennaSim::~AntennaSim() { Stop(); }

int AntennaSim::Start(int port) {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 4) != 0)
    throw std::runtime_error("cannot listen");
  socklen_t len = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return ntohs(addr.sin_port);
}

void AntennaSim::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  for (int c : clients_) close(c);
  clients_.clear();
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
}

void AntennaSim::SendTag(const std::string& tag) { SendRaw(delimiter_ + tag + delimiter_); }

void AntennaSim::SendRaw(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int c : clients_) send(c, text.data(), text.size(), MSG_NOSIGNAL);
}

void AntennaSim::DropClients() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int c : clients_) {
    shutdown(c, SHUT_RDWR);
    close(c);
  }
  clients_.clear();
}

int AntennaSim::Clients() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(clients_.size());
}

std::string AntennaSim::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

void AntennaSim::Run() {
  while (!stop_) {
    std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int c : clients_) fds.push_back({c, POLLIN, 0});
    }
    poll(fds.data(), fds.size(), 5);
    for (const pollfd& p : fds) {
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (p.fd == listenFd_) {
        const int c = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
          std::lock_guard<std::mutex> lock(mutex_);
          clients_.push_back(c);
        }
        continue;
      }
      char buf[512];
      const ssize_t n = read(p.fd, buf, sizeof buf);
      std::lock_guard<std::mutex> lock(mutex_);
      if (n > 0) {
        text_.append(buf, static_cast<size_t>(n));
      } else {
        for (size_t i = 0; i < clients_.size(); ++i)
          if (clients_[i] == p.fd) {
            close(p.fd);
            clients_.erase(clients_.begin() + static_cast<long>(i));
            break;
          }
      }
    }
  }
}

}  // namespace sim
