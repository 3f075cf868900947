#include "LabelPrinterSim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "RecordFile.h"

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

void LabelPrinterSim::Stall(std::chrono::milliseconds ms) {
  const auto end = (std::chrono::steady_clock::now() + ms).time_since_epoch().count();
  auto current = stalledUntil_.load();
  while (current < end && !stalledUntil_.compare_exchange_weak(current, end)) {
  }
}

void LabelPrinterSim::Hold(bool held) {
  if (!held) stalledUntil_ = 0;
  held_ = held;
}

bool LabelPrinterSim::Stalled() const {
  return held_ || std::chrono::steady_clock::now().time_since_epoch().count() < stalledUntil_.load();
}

void LabelPrinterSim::Loop() {
  while (!stop_) {
    if (Stalled()) {
      // A stalled printer takes no connection either: the system holds it in the backlog.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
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
      if (Stalled()) {
        // It reads nothing meanwhile: what is sent waits in the system's buffers.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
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
      // A recording that cannot be written, or whose path names a link or anything else but a
      // regular file, is said at once, never dropped without a word.
      bool written = false;
      std::string why;
      try {
        written = RecordFile(folder_ + name, RecordFile::Mode::kFromEmpty).Write(data);
      } catch (const std::exception& e) {
        why = std::string(": ") + e.what();
      }
      if (!written)
        std::fprintf(stderr, "label printer: cannot write %s%s: connection %zu not recorded%s\n",
                     folder_.c_str(), name, number, why.c_str());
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

std::string SerialLabelPrinterSim::Start(const std::string& file) {
  Stop();
  if (!file.empty()) CheckRecordPath(file);
  file_ = file;
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || !ptsname(master_)) {
    if (master_ >= 0) close(master_);
    master_ = -1;
    throw std::runtime_error("cannot make a pseudo-terminal");
  }
  path_ = ptsname(master_);
  slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    close(master_);
    master_ = -1;
    throw std::runtime_error("cannot open " + path_);
  }
  // A raw line whose output XOFF stops and XON restarts.
  termios t{};
  tcgetattr(slave_, &t);
  cfmakeraw(&t);
  t.c_iflag |= IXON;
  tcsetattr(slave_, TCSANOW, &t);
  received_.clear();
  held_ = false;
  stop_ = false;
  thread_ = std::thread([this] { Loop(); });
  return path_;
}

void SerialLabelPrinterSim::Stop() {
  stop_ = true;
  {
    std::lock_guard lock(stallMutex_);
    stallCv_.notify_all();
  }
  if (stallThread_.joinable()) stallThread_.join();
  if (thread_.joinable()) thread_.join();
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  slave_ = master_ = -1;
}

void SerialLabelPrinterSim::Hold(bool held) {
  std::lock_guard lock(mutex_);
  held_ = held;
  const char c = held ? 0x13 : 0x11;
  if (master_ < 0) return;
  if (write(master_, &c, 1) != 1) {
    std::perror("label printer: flow control");
    return;
  }
  // The line takes the character in its own time: back once the line's output is stopped (or
  // going again), so that what the sender writes after this call meets the new state.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pollfd p{slave_, POLLOUT, 0};
    const bool writable = poll(&p, 1, 10) == 1 && (p.revents & POLLOUT);
    if (writable != held || std::chrono::steady_clock::now() > limit) break;
  }
}

void SerialLabelPrinterSim::Stall(std::chrono::milliseconds ms) {
  // Under the stall's lock, so that a stall ending meanwhile lets the line go before this one holds it.
  std::unique_lock lock(stallMutex_);
  Hold(true);
  stallEnd_ = std::max(stallEnd_, std::chrono::steady_clock::now() + ms);
  if (stalling_) {
    stallCv_.notify_all();
    return;
  }
  if (stallThread_.joinable()) stallThread_.join();  // the last stall's, which ended
  stalling_ = true;
  stallThread_ = std::thread([this] {
    std::unique_lock lock(stallMutex_);
    while (!stop_ && std::chrono::steady_clock::now() < stallEnd_) stallCv_.wait_until(lock, stallEnd_);
    stalling_ = false;
    if (!stop_) Hold(false);
  });
}

std::string SerialLabelPrinterSim::Received() {
  std::lock_guard lock(mutex_);
  return received_;
}

void SerialLabelPrinterSim::Loop() {
  char buf[4096];
  while (!stop_) {
    if (held_) {
      // The printer takes nothing while held: the line's buffers fill and the sender waits.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
    std::lock_guard lock(mutex_);
    if (held_) continue;
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) continue;
    received_.append(buf, static_cast<size_t>(n));
    if (!file_.empty()) {
      try {
        if (!RecordFile(file_).Write(buf, static_cast<size_t>(n)))
          std::fprintf(stderr, "label printer: cannot write %s: bytes not recorded\n", file_.c_str());
      } catch (const std::exception& e) {
        std::fprintf(stderr, "label printer: %s: bytes not recorded\n", e.what());
      }
    }
  }
}

}  // namespace sim
