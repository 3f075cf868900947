#include "ScaleSim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace sim {

std::string MakeFrame(const FrameSpec& spec, const Reading& r) {
  std::string weight;
  char buf[64];
  if (spec.Format == FrameFormat::Fixed) {
    const long long units = std::llround(std::fabs(r.Weight) * std::pow(10.0, spec.Decimals));
    std::snprintf(buf, sizeof buf, "%0*lld", r.Weight < 0 ? spec.Width - 1 : spec.Width, units);
    weight = (r.Weight < 0 ? "-" : "") + std::string(buf);
  } else {
    std::snprintf(buf, sizeof buf, "%0*.*f", spec.Width, spec.Decimals, r.Weight);
    weight = buf;
  }
  if (r.Corrupt) {
    const size_t d = weight.find_first_of("0123456789");
    if (d != std::string::npos) weight[d] = 'x';
  }
  if (spec.Format == FrameFormat::Fixed)
    return spec.Start + std::string(1, r.Stable ? spec.StableChar : spec.UnstableChar) + weight + spec.Stop;
  return spec.Start + "[" + (r.Stable ? "" : "U") + weight + "]" + spec.Stop;
}

ScaleSim::ScaleSim(FrameSpec spec) : spec_(std::move(spec)) {}

ScaleSim::~ScaleSim() { Stop(); }

void ScaleSim::StartSerial(const std::string& device) {
  serialFd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (serialFd_ < 0) throw std::runtime_error("cannot open " + device);
  termios t {};
  if (tcgetattr(serialFd_, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(serialFd_, TCSANOW, &t);
  }
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

int ScaleSim::StartTcp(int port) {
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

void ScaleSim::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  for (int c : clients_) close(c);
  clients_.clear();
  if (listenFd_ >= 0) close(listenFd_);
  if (serialFd_ >= 0) close(serialFd_);
  listenFd_ = serialFd_ = -1;
}

void ScaleSim::DropClients() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int c : clients_) {
    shutdown(c, SHUT_RDWR);
    close(c);
  }
  clients_.clear();
}

int ScaleSim::Clients() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(clients_.size());
}

void ScaleSim::SendRaw(const std::string& text) { WriteAll(text); }

void ScaleSim::WriteAll(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (serialFd_ >= 0) {
    size_t off = 0;
    while (off < bytes.size()) {
      const ssize_t n = write(serialFd_, bytes.data() + off, bytes.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
  }
  for (size_t i = 0; i < clients_.size();) {
    if (send(clients_[i], bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) {
      close(clients_[i]);
      clients_.erase(clients_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

std::string ScaleSim::NextFrame() {
  if (Sequence.empty()) return std::string();
  Reading r = Sequence[index_];
  if (index_ + 1 < Sequence.size())
    ++index_;
  else if (Repeat)
    index_ = 0;
  const int n = ++sent_;
  if (CorruptEvery > 0 && n % CorruptEvery == 0) r.Corrupt = true;
  return MakeFrame(spec_, r);
}

void ScaleSim::Run() {
  auto next = std::chrono::steady_clock::now();
  while (!stop_) {
    // Accept new clients and read requests.
    std::vector<pollfd> fds;
    if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
    if (serialFd_ >= 0) fds.push_back({serialFd_, POLLIN, 0});
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int c : clients_) fds.push_back({c, POLLIN, 0});
    }
    poll(fds.data(), fds.size(), 5);
    bool requested = false;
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
      char buf[256];
      const ssize_t n = read(p.fd, buf, sizeof buf);
      if (n <= 0) {
        if (p.fd != serialFd_) {
          std::lock_guard<std::mutex> lock(mutex_);
          for (size_t i = 0; i < clients_.size(); ++i)
            if (clients_[i] == p.fd) {
              close(p.fd);
              clients_.erase(clients_.begin() + static_cast<long>(i));
              break;
            }
        }
        continue;
      }
      if (RequestChar != 0)
        for (ssize_t i = 0; i < n; ++i)
          if (buf[i] == RequestChar) requested = true;
    }
    if (RequestChar != 0) {
      if (requested) WriteAll(NextFrame());
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= next) {
      WriteAll(NextFrame());
      next = now + std::chrono::milliseconds(IntervalMs);
    }
  }
}

}  // namespace sim
