#include "ScaleSim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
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

ScaleSim::~ScaleSim() {
  Stop();
}

void ScaleSim::StartSerial(const std::string& device) {
  // Only a terminal (a serial port or a pseudo-terminal) takes frames: any other path, a
  // regular file above all, is refused before it is opened for writing.
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0)
    throw std::runtime_error("cannot open " + device + ": " + std::strerror(errno));
  if (!S_ISCHR(st.st_mode)) throw std::runtime_error(device + " is not a terminal");
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + device + ": " + std::strerror(errno));
  if (!isatty(fd)) {
    close(fd);
    throw std::runtime_error(device + " is not a terminal");
  }
  serialFd_ = fd;
  termios t{};
  if (tcgetattr(serialFd_, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(serialFd_, TCSANOW, &t);
  }
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

int ScaleSim::StartTcp(int port) {
  const int listening = server_.Listen(port);
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return listening;
}

void ScaleSim::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  server_.Close();
  std::lock_guard<std::mutex> lock(serialMutex_);
  if (serialFd_ >= 0) close(serialFd_);
  serialFd_ = -1;
}

void ScaleSim::DropClients() {
  server_.DropClients();
}

int ScaleSim::Clients() const {
  return server_.Clients();
}

void ScaleSim::SendRaw(const std::string& text) {
  WriteAll(text);
}

void ScaleSim::WriteAll(const std::string& bytes) {
  {
    std::lock_guard<std::mutex> lock(serialMutex_);
    size_t off = 0;
    while (serialFd_ >= 0 && off < bytes.size()) {
      const ssize_t n = write(serialFd_, bytes.data() + off, bytes.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
  }
  if (server_.Listening()) server_.Send(bytes);
}

void ScaleSim::Emit(const std::string& frame) {
  if (frame.empty()) return;
  if (ByteIntervalMs <= 0) {
    WriteAll(frame);
    return;
  }
  for (char c : frame) {
    if (stop_) return;
    WriteAll(std::string(1, c));
    std::this_thread::sleep_for(std::chrono::milliseconds(ByteIntervalMs));
  }
}

void ScaleSim::Load(std::vector<Reading> readings) {
  std::lock_guard<std::mutex> lock(loadMutex_);
  loaded_ = std::move(readings);
  hasLoad_ = true;
  playedThrough_ = false;
}

std::string ScaleSim::NextFrame() {
  {
    std::lock_guard<std::mutex> lock(loadMutex_);
    if (hasLoad_) {
      Sequence = std::move(loaded_);
      loaded_.clear();
      hasLoad_ = false;
      index_ = 0;
      takes_ = 0;
    }
  }
  if (Sequence.empty()) return std::string();
  Reading r = Sequence[index_];
  if (index_ + 1 >= Sequence.size()) playedThrough_ = true;
  if (r.Hold) {
    // Each Take() lifts one held box; until then the box's reading is sent again. Only this
    // thread takes a lift away.
    if (takes_.load() == 0) return FrameOf(r);
    --takes_;
  }
  if (index_ + 1 < Sequence.size())
    ++index_;
  else if (Repeat)
    index_ = 0;
  return FrameOf(r);
}

std::string ScaleSim::FrameOf(Reading r) {
  if (r.Silent) return std::string();
  if (!r.Raw.empty()) return r.Raw;
  const int n = ++sent_;
  if (CorruptEvery > 0 && n % CorruptEvery == 0) r.Corrupt = true;
  return MakeFrame(spec_, r);
}

void ScaleSim::Run() {
  auto next = std::chrono::steady_clock::now();
  while (!stop_) {
    bool requested = false;
    auto onData = [&](const std::string& data) {
      if (RequestChar != 0 && data.find(RequestChar) != std::string::npos) requested = true;
    };
    if (server_.Listening()) {
      server_.Poll(5, onData);
    } else {
      pollfd p{serialFd_, POLLIN, 0};
      if (poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
        char buf[256];
        const ssize_t n = read(serialFd_, buf, sizeof buf);
        if (n > 0) onData(std::string(buf, static_cast<size_t>(n)));
      }
    }
    if (RequestChar != 0) {
      if (requested) Emit(NextFrame());
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if (Paused) {
      next = now;
      continue;
    }
    if (now >= next) {
      Emit(NextFrame());
      next = std::chrono::steady_clock::now() + std::chrono::milliseconds(IntervalMs);
    }
  }
}

}  // namespace sim
