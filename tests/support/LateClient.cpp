#include "support/LateClient.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace testsupport {

namespace {

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using GetPeerNameFn = int (*)(int, sockaddr*, socklen_t*);
using SendFn = ssize_t (*)(int, const void*, size_t, int);
using RecvFn = ssize_t (*)(int, void*, size_t, int);

GetPeerNameFn RealGetPeerName() {
  static const GetPeerNameFn f = Real<GetPeerNameFn>("getpeername");
  return f;
}

constexpr auto kLimit = std::chrono::minutes(1);

// The connection being held back, and what it has done.
struct Watch {
  std::mutex mutex;
  std::condition_variable changed;
  LateClient::Step step = LateClient::Step::Lookup;
  int fd = -1;            // the connection, once made
  bool lookedUp = false;  // its address looked up after the handshake
  bool requestStarted = false;
  bool requestSent = false;  // some bytes of the request went out
  bool replyRead = false;
  bool held = false;
  bool resetCame = false;
};

std::atomic<int> armedPort{0};
Watch watch;

int PortOf(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

// Whether the peer has sent anything on the connection yet: before the TLS handshake it has not.
bool PeerHasSpoken(int fd) {
  tcp_info info{};
  socklen_t l = sizeof info;
  return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &l) == 0 && info.tcpi_bytes_received > 0;
}

// Waits until the connection is reset (the socket then reports a hang-up or an error; data or an
// orderly close from the peer does not end the wait).
void HoldUntilReset(int fd, std::unique_lock<std::mutex>& lock) {
  watch.held = true;
  lock.unlock();
  const auto end = std::chrono::steady_clock::now() + kLimit;
  bool reset = false;
  while (!reset && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, 0, 0};
    reset = poll(&p, 1, 100) > 0 && (p.revents & (POLLHUP | POLLERR));
  }
  lock.lock();
  watch.resetCame = reset;
}

}  // namespace

LateClient::LateClient(int port, Step step) {
  std::lock_guard<std::mutex> lock(watch.mutex);
  watch.step = step;
  watch.fd = -1;
  watch.lookedUp = watch.requestStarted = watch.requestSent = watch.replyRead = watch.held = watch.resetCame =
      false;
  armedPort = port;
}

LateClient::~LateClient() {
  armedPort = 0;
}

bool LateClient::HeldUntilReset() const {
  std::lock_guard<std::mutex> lock(watch.mutex);
  return watch.held && watch.resetCame;
}

bool LateClient::WaitForRequest() const {
  std::unique_lock<std::mutex> lock(watch.mutex);
  return watch.changed.wait_for(lock, kLimit, [] { return watch.requestSent; });
}

}  // namespace testsupport

using namespace testsupport;

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  using ConnectFn = int (*)(int, const sockaddr*, socklen_t);
  static const ConnectFn real = Real<ConnectFn>("connect");
  const int port = armedPort.load(std::memory_order_relaxed);
  if (port != 0 && length <= sizeof(sockaddr_storage)) {
    sockaddr_storage a{};
    std::memcpy(&a, address, length);
    std::lock_guard<std::mutex> lock(watch.mutex);
    if (watch.fd == -1 && PortOf(a) == port) watch.fd = fd;
  }
  return real(fd, address, length);
}

extern "C" int getpeername(int fd, sockaddr* address, socklen_t* length) {
  const int rc = RealGetPeerName()(fd, address, length);
  if (armedPort.load(std::memory_order_relaxed) == 0) return rc;
  std::unique_lock<std::mutex> lock(watch.mutex);
  if (fd != watch.fd || watch.lookedUp || !PeerHasSpoken(fd)) return rc;
  watch.lookedUp = true;
  if (watch.step != LateClient::Step::Lookup) return rc;
  HoldUntilReset(fd, lock);
  lock.unlock();
  return RealGetPeerName()(fd, address, length);
}

extern "C" ssize_t send(int fd, const void* data, size_t size, int flags) {
  static const SendFn real = Real<SendFn>("send");
  if (armedPort.load(std::memory_order_relaxed) == 0) return real(fd, data, size, flags);
  std::unique_lock<std::mutex> lock(watch.mutex);
  if (fd != watch.fd || !watch.lookedUp || watch.requestStarted) {
    lock.unlock();
    return real(fd, data, size, flags);
  }
  watch.requestStarted = true;
  if (watch.step == LateClient::Step::Request) HoldUntilReset(fd, lock);
  lock.unlock();
  const ssize_t n = real(fd, data, size, flags);
  if (n > 0) {
    lock.lock();
    watch.requestSent = true;
    watch.changed.notify_all();
  }
  return n;
}

extern "C" ssize_t recv(int fd, void* data, size_t size, int flags) {
  static const RecvFn real = Real<RecvFn>("recv");
  if (armedPort.load(std::memory_order_relaxed) == 0) return real(fd, data, size, flags);
  std::unique_lock<std::mutex> lock(watch.mutex);
  if (fd == watch.fd && watch.requestSent && !watch.replyRead) {
    watch.replyRead = true;
    if (watch.step == LateClient::Step::Reply) HoldUntilReset(fd, lock);
  }
  lock.unlock();
  return real(fd, data, size, flags);
}
