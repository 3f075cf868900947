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
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "RecordFile.h"

namespace sim {

void PrintedLabels::Feed(const std::string& bytes) {
  const std::string data = pending_ + bytes;
  pending_.clear();
  size_t i = 0;
  auto command = [&](const char* c) {
    return std::toupper(static_cast<unsigned char>(data[i])) == c[0] &&
           std::toupper(static_cast<unsigned char>(data[i + 1])) == c[1] &&
           std::toupper(static_cast<unsigned char>(data[i + 2])) == c[2];
  };
  while (i < data.size()) {
    if (data[i] == '^' || data[i] == '~') {
      if (i + 3 > data.size()) {
        pending_ = data.substr(i);  // a command split across reads
        return;
      }
      if (command("~JA")) {
        open_ = false;
        format_.clear();
        i += 3;
        continue;
      }
      if (command("^XA")) {
        open_ = true;
        format_ += data.substr(i, 3);
        i += 3;
        continue;
      }
      if (command("^XZ")) {
        if (open_) printed_.push_back(format_ + data.substr(i, 3));
        open_ = false;
        format_.clear();
        i += 3;
        continue;
      }
    }
    if (open_) format_ += data[i];
    ++i;
  }
}

void PrintedLabels::PowerOff() {
  pending_.clear();
  format_.clear();
  open_ = false;
}

std::vector<std::string> LabelsPrinted(const std::string& bytes) {
  PrintedLabels p;
  p.Feed(bytes);
  return p.Labels();
}

namespace {

// Writes a record, "<folder>/<kind>-NNNN.prn"; one that cannot be written, or whose path names a
// link or anything else but a regular file, is said at once, never dropped without a word.
void Record(const std::string& folder, const char* kind, size_t number, const std::string& bytes) {
  if (folder.empty()) return;
  char name[40];
  std::snprintf(name, sizeof name, "/%s-%04zu.prn", kind, number);
  bool written = false;
  std::string why;
  try {
    written = RecordFile(folder + name, RecordFile::Mode::kFromEmpty).Write(bytes);
  } catch (const std::exception& e) {
    why = std::string(": ") + e.what();
  }
  if (!written)
    std::fprintf(stderr, "label printer: cannot write %s%s: %s %zu not recorded%s\n", folder.c_str(), name,
                 kind, number, why.c_str());
}

// Writes a printed label to "<folder>/label-NNNN.prn".
void RecordLabel(const std::string& folder, size_t number, const std::string& label) {
  Record(folder, "label", number, label);
}

}  // namespace

int LabelPrinterSim::Listen(std::chrono::milliseconds patience) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  if (inet_pton(AF_INET, host_.c_str(), &addr.sin_addr) != 1) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  // A printer started again on the port it had may find the port briefly taken by another
  // process's connection (the system hands it out as a local port once free): wait for it.
  const auto fim = std::chrono::steady_clock::now() + patience;
  int ligado;
  while ((ligado = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) != 0 && errno == EADDRINUSE &&
         port_ != 0 && std::chrono::steady_clock::now() < fim)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (ligado != 0 || listen(fd, 16) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  return fd;
}

int LabelPrinterSim::Start(int port, const std::string& host, const std::string& folder) {
  Stop();
  folder_ = folder;
  host_ = host;
  port_ = port;
  sockaddr_in addr{};
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) throw std::runtime_error("invalid host " + host);
  fd_ = Listen(std::chrono::seconds(20));
  if (fd_ < 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  stop_ = false;
  off_ = false;
  listening_ = true;
  thread_ = std::thread([this] { Loop(); });
  return port_;
}

void LabelPrinterSim::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void LabelPrinterSim::SwitchOff() {
  off_ = true;
  while (listening_ && thread_.joinable()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void LabelPrinterSim::SwitchOn() {
  off_ = false;
  while (!listening_ && thread_.joinable()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::vector<std::string> LabelPrinterSim::Printed() {
  std::lock_guard lock(mutex_);
  return printed_.Labels();
}

void LabelPrinterSim::Read(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  const size_t before = printed_.Labels().size();
  printed_.Feed(bytes);
  for (size_t n = before; n < printed_.Labels().size(); ++n)
    RecordLabel(labelFolder_, n + 1, printed_.Labels()[n]);
}

void LabelPrinterSim::LoseFormat() {
  std::lock_guard lock(mutex_);
  printed_.PowerOff();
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
    // Switched off: nothing listens; switched on: it listens again where it did.
    if (off_ && fd_ >= 0) {
      close(fd_);
      fd_ = -1;
      LoseFormat();
      listening_ = false;
    } else if (!off_ && fd_ < 0) {
      fd_ = Listen(std::chrono::seconds(20));
      if (fd_ < 0) {
        std::perror("label printer: cannot listen again");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      listening_ = true;
    }
    if (fd_ < 0 || Stalled()) {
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
    bool reset = resets_.every > 0 && number % static_cast<size_t>(resets_.every) == 0;
    const bool closeAtEnd = closeAtEnd_;
    std::string data;
    char buf[4096];
    while (!stop_) {
      if (off_) {
        // Its power is gone: the connection with it.
        reset = true;
        break;
      }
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
      if (closeAtEnd) {
        // Up to the format's end, and not a byte more.
        const ssize_t seen = recv(client, buf, want, MSG_PEEK);
        if (seen <= 0) break;
        const std::string tail = data.substr(data.size() >= 2 ? data.size() - 2 : 0);
        const std::string look = tail + std::string(buf, static_cast<size_t>(seen));
        const size_t end = look.find("^XZ");
        if (end != std::string::npos) want = end + 3 - tail.size();
      }
      const ssize_t n = read(client, buf, want);
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
      Read(std::string(buf, static_cast<size_t>(n)));
      if (closeAtEnd && data.find("^XZ") != std::string::npos) {
        // Closed with the rest unread once it came: the system resets the connection.
        pollfd more{client, POLLIN, 0};
        poll(&more, 1, 1000);
        break;
      }
    }
    if (reset) {
      // A close without lingering resets the connection, whatever the sender still had on its way.
      const linger abort{1, 0};
      setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    close(client);
    if (off_) LoseFormat();
    {
      std::lock_guard lock(mutex_);
      received_.push_back(data);
    }
    Record(folder_, "connection", number, data);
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

void SerialLabelPrinterSim::MakeLine() {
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
  if (!link_.empty()) {
    // The node appears whole: a link made aside, then put in its place.
    const std::string novo = link_ + ".new";
    unlink(novo.c_str());
    if (symlink(path_.c_str(), novo.c_str()) != 0 || rename(novo.c_str(), link_.c_str()) != 0)
      throw std::runtime_error("cannot link " + link_ + " to " + path_);
  }
}

std::string SerialLabelPrinterSim::Start(const std::string& file, const std::string& link,
                                         const std::string& labelFolder) {
  Stop();
  if (!file.empty()) CheckRecordPath(file);
  file_ = file;
  link_ = link;
  labelFolder_ = labelFolder;
  MakeLine();
  received_.clear();
  printed_ = PrintedLabels();
  held_ = false;
  stop_ = false;
  request_ = 0;
  thread_ = std::thread([this] { Loop(); });
  return link_.empty() ? path_ : link_;
}

std::string SerialLabelPrinterSim::Path() {
  std::lock_guard lock(mutex_);
  return link_.empty() ? path_ : link_;
}

void SerialLabelPrinterSim::Unplug() {
  if (link_.empty()) return;
  std::unique_lock lock(mutex_);
  request_ = 1;
  requestCv_.wait(lock, [&] { return request_ == 0 || stop_; });
}

void SerialLabelPrinterSim::Plug() {
  if (link_.empty()) return;
  std::unique_lock lock(mutex_);
  request_ = 2;
  requestCv_.wait(lock, [&] { return request_ == 0 || stop_; });
}

std::vector<std::string> SerialLabelPrinterSim::Printed() {
  std::lock_guard lock(mutex_);
  return printed_.Labels();
}

void SerialLabelPrinterSim::Stop() {
  stop_ = true;
  {
    std::lock_guard lock(stallMutex_);
    stallCv_.notify_all();
  }
  if (stallThread_.joinable()) stallThread_.join();
  {
    std::lock_guard lock(mutex_);
    requestCv_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  slave_ = master_ = -1;
  if (!link_.empty()) unlink(link_.c_str());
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
    if (const int request = request_; request != 0) {
      // The line's descriptors change here only, where nothing else uses them meanwhile.
      std::lock_guard lock(mutex_);
      if (request == 1 && master_ >= 0) {
        unlink(link_.c_str());
        close(slave_);
        close(master_);
        slave_ = master_ = -1;
        printed_.PowerOff();
      } else if (request == 2 && master_ < 0) {
        try {
          MakeLine();
          held_ = false;
        } catch (const std::exception& e) {
          std::fprintf(stderr, "label printer: %s\n", e.what());
        }
      }
      request_ = 0;
      requestCv_.notify_all();
      continue;
    }
    if (held_ || master_ < 0) {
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
    const size_t before = printed_.Labels().size();
    printed_.Feed(std::string(buf, static_cast<size_t>(n)));
    for (size_t k = before; k < printed_.Labels().size(); ++k)
      RecordLabel(labelFolder_, k + 1, printed_.Labels()[k]);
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
