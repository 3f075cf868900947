#include "printers/RawPrinter.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "printers/CupsLibrary.h"
#include "printers/Internal.h"

namespace printers {
namespace {

constexpr int kConnectTimeoutMs = 5000;

// A connected TCP socket to host:port, or -1 with errno set.
int ConnectTcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) {
    errno = EHOSTUNREACH;
    return -1;
  }
  int fd = -1;
  int lastError = ECONNREFUSED;
  for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc < 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      rc = poll(&p, 1, kConnectTimeoutMs);
      if (rc == 0) {
        errno = ETIMEDOUT;
        rc = -1;
      } else if (rc > 0) {
        int soError = 0;
        socklen_t len = sizeof soError;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
        if (soError != 0) {
          errno = soError;
          rc = -1;
        } else {
          rc = 0;
        }
      }
    }
    if (rc < 0) {
      lastError = errno;
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(list);
  if (fd < 0) {
    errno = lastError;
    return -1;
  }
  // The socket stays non-blocking: writes wait for the printer through poll, with a time-out.
  return fd;
}

thread_local const std::atomic<bool>* t_cancel = nullptr;

thread_local DeliveryScope* t_delivery = nullptr;

bool Cancelled() {
  return t_cancel && t_cancel->load();
}

using Clock = std::chrono::steady_clock;

// The documents still on their way in the background, by target.
struct Pending {
  std::mutex mutex;
  std::condition_variable done;
  std::multiset<std::string> keys;
  std::map<std::string, std::string> names;  // the printer or port name of each key
  // The keys of documents the target holds whole, only its confirmation awaited (a TCP printer's
  // close): none of them is cut.
  std::multiset<std::string> whole;
};
Pending& PendingRegistry() {
  // Never destroyed: a background sender may still run while the process ends.
  static auto* pending = new Pending;
  return *pending;
}
bool IsPending(const std::string& key) {
  Pending& p = PendingRegistry();
  std::lock_guard lock(p.mutex);
  return p.keys.count(key) > 0;
}

std::mutex& ReportsMutex() {
  static auto* m = new std::mutex;
  return *m;
}
DeviceReports& Reports() {
  static auto* r = new DeviceReports;
  return *r;
}
DeviceReports CurrentReports() {
  std::lock_guard lock(ReportsMutex());
  return Reports();
}

// Bytes still queued for the device or the peer (TIOCOUTQ, SIOCOUTQ on a socket); -1 when the
// descriptor cannot tell.
int QueuedBytes(int fd, bool socket, const DeviceReports& reports) {
  if (!socket && reports.queuedBytes) return reports.queuedBytes(fd);
  int queued = 0;
  return ioctl(fd, socket ? SIOCOUTQ : TIOCOUTQ, &queued) == 0 ? queued : -1;
}

// Whether the write path is idle now (-1: the device reports an error or hung up).
int WriteIdle(int fd, const DeviceReports& reports, int waitMs) {
  if (reports.writeIdle) {
    if (reports.writeIdle(fd)) return 1;
    if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(waitMs, 10)));
    return 0;
  }
  pollfd p{fd, POLLOUT, 0};
  const int rc = poll(&p, 1, waitMs);
  if (rc <= 0) return 0;
  if (p.revents & POLLOUT) return 1;
  return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) ? -1 : 0;
}

// Writes bytes to a non-blocking descriptor; `done` counts what was taken. The printer may take
// no data for at most `timeout` at a time; false with errno set (ETIMEDOUT when it took nothing for
// that long, ECANCELED when the thread's cancel flag was raised). Some devices report ready to
// poll and still refuse the data: the wait then goes on in short steps.
bool WriteAll(int fd, const std::string& bytes, bool socket, std::chrono::milliseconds timeout,
              bool cancellable, size_t& done) {
  auto lastProgress = Clock::now();
  bool refusedAfterReady = false;
  while (done < bytes.size()) {
    const ssize_t n = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                             : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      lastProgress = Clock::now();
      refusedAfterReady = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (cancellable && Cancelled()) {
      errno = ECANCELED;
      return false;
    }
    const auto waited = Clock::now() - lastProgress;
    if (waited >= timeout) {
      errno = ETIMEDOUT;
      return false;
    }
    if (refusedAfterReady) usleep(10000);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timeout - waited).count();
    pollfd p{fd, POLLOUT, 0};
    const int rc = poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    if (rc < 0 && errno != EINTR) return false;
    if (rc > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
      errno = (p.revents & POLLHUP) ? EPIPE : EIO;
      return false;
    }
    refusedAfterReady = rc > 0;
  }
  return true;
}

// The error a socket holds (the peer's reset, say); 0 when it holds none and is still connected.
int SocketError(int fd) {
  pollfd p{fd, 0, 0};
  if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLERR | POLLHUP))) return 0;
  int soError = 0;
  socklen_t len = sizeof soError;
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
  return soError != 0 ? soError : ECONNRESET;
}

// Waits until the target took what was written: a device's write path idle (what a USB printer's
// driver asks of a non-blocking writer before it closes, or its last transfer is killed), then a
// terminal's (or a socket's) output queue empty. The target may make no progress for at most
// `timeout` at a time; false with errno set as WriteAll does.
bool WaitTaken(int fd, bool device, bool queue, bool socket, std::chrono::milliseconds timeout,
               bool cancellable) {
  const DeviceReports reports = CurrentReports();
  auto lastProgress = Clock::now();
  auto stalled = [&]() {
    if (cancellable && Cancelled()) {
      errno = ECANCELED;
      return true;
    }
    if (Clock::now() - lastProgress >= timeout) {
      errno = ETIMEDOUT;
      return true;
    }
    return false;
  };
  if (device) {
    for (;;) {
      const int idle = WriteIdle(fd, reports, 50);
      if (idle > 0) break;
      if (idle < 0) {
        errno = EIO;
        return false;
      }
      if (stalled()) return false;
    }
  }
  if (queue) {
    int last = -1;
    for (;;) {
      // A peer that reset the connection never acknowledges what is left: that is no stall.
      if (socket) {
        if (const int error = SocketError(fd)) {
          errno = error;
          return false;
        }
      }
      const int queued = QueuedBytes(fd, socket, reports);
      if (queued <= 0) break;
      if (last < 0 || queued < last) lastProgress = Clock::now();
      last = queued;
      if (stalled()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return true;
}

// Targets in a stop (they took no data for the write time-out, could not be reached for it, or
// their queue stopped), since when, under the name the stop was met with, and of which kind; the
// observer hears of each stop once and of its end once.
struct Stop {
  Clock::time_point since;
  std::string name;
  StopKind kind = StopKind::NoData;
};
struct Stops {
  std::mutex mutex;
  std::map<std::string, Stop> since;
  StopObserver observer;
};
Stops& StopRegistry() {
  static auto* stops = new Stops;  // a background sender may still run while the process ends
  return *stops;
}

// The target took no data for the write time-out (or met the stop of another kind): it is stopped
// (since `since`, by default since it last took data, unless it already was). True while the
// documents waiting for it may still wait (StopLimit since the stop began).
bool WaitStopped(const std::string& key, const std::string& name, StopKind kind = StopKind::NoData,
                 std::optional<Clock::time_point> since = std::nullopt) {
  Stops& s = StopRegistry();
  StopObserver observer;
  Clock::time_point begun;
  {
    std::lock_guard lock(s.mutex);
    auto it = s.since.find(key);
    if (it == s.since.end()) {
      it = s.since.emplace(key, Stop{since.value_or(Clock::now() - WriteTimeout()), name, kind}).first;
      observer = s.observer;
    }
    begun = it->second.since;
  }
  if (observer) observer(name, true, kind);
  return Clock::now() - begun < StopLimit();
}

// The target took data (or, `told` false, failed for good): a stop it was in is over.
void TookData(const std::string& key, bool told = true) {
  Stops& s = StopRegistry();
  StopObserver observer;
  Stop stop;
  {
    std::lock_guard lock(s.mutex);
    const auto it = s.since.find(key);
    if (it == s.since.end()) return;
    stop = it->second;
    s.since.erase(it);
    if (told) observer = s.observer;
  }
  if (observer) observer(stop.name, false, stop.kind);
}

// How long the next wait may see no progress: the write time-out, and while the target is
// stopped no longer than what is left of its stop limit (at least a moment, to see it end).
std::chrono::milliseconds Patience(const std::string& key) {
  Stops& s = StopRegistry();
  std::lock_guard lock(s.mutex);
  const auto it = s.since.find(key);
  if (it == s.since.end()) return WriteTimeout();
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(StopLimit() - (Clock::now() - it->second.since));
  return std::clamp(left, std::chrono::milliseconds(1), WriteTimeout());
}

// Printers that could not be reached past their stop limit, tried in the background until they
// answer: by key, the code their last try met.
struct Probes {
  std::mutex mutex;
  std::map<std::string, int> codes;
};
Probes& ProbeRegistry() {
  static auto* probes = new Probes;  // a probe may still run while the process ends
  return *probes;
}
// The code of the probe of that target; 0 when none runs.
int ProbeCode(const std::string& key) {
  Probes& p = ProbeRegistry();
  std::lock_guard lock(p.mutex);
  const auto it = p.codes.find(key);
  return it == p.codes.end() ? 0 : it->second;
}

// Tries the target in the background, once a second, until `attempt` reaches it (its descriptor
// is closed at once: nothing is sent); then its stop is over. One probe per target.
void StartProbe(const std::string& key, int code, std::function<int()> attempt) {
  {
    Probes& p = ProbeRegistry();
    std::lock_guard lock(p.mutex);
    if (!p.codes.emplace(key, code).second) return;
  }
  std::thread([key, attempt = std::move(attempt)] {
    for (;;) {
      const int fd = attempt();
      if (fd >= 0) {
        ::shutdown(fd, SHUT_WR);  // a socket's orderly end; a device's descriptor just closes
        ::close(fd);
        break;
      }
      const int code = errno;
      {
        Probes& p = ProbeRegistry();
        std::lock_guard lock(p.mutex);
        p.codes[key] = code;
      }
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    {
      Probes& p = ProbeRegistry();
      std::lock_guard lock(p.mutex);
      p.codes.erase(key);
    }
    TookData(key);
  }).detach();
}

// The bytes of the data a TCP peer acknowledged (what TCP_INFO counts, less the connection's own
// SYN); -1 when the socket cannot tell. It still tells after the peer reset the connection.
long long AcknowledgedBytes(int fd) {
  // The kernel's TCP_INFO goes on past what the C library declares (its layout only grows).
  struct {
    ::tcp_info base;
    uint64_t pacingRate;
    uint64_t maxPacingRate;
    uint64_t bytesAcked;
  } info{};
  socklen_t len = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 || len < sizeof info) return -1;
  return info.bytesAcked > 0 ? static_cast<long long>(info.bytesAcked) - 1 : 0;
}

// A TCP printer that acknowledged every byte may still lose the document (its head opened, its
// media ran out with a reset, its power went): only its orderly close after ours says it kept it.
// The sending side is shut and the printer's answer awaited: its close (true), its reset (false,
// errno ECONNRESET or the socket's error), or nothing for `timeout` (false, ETIME). Whatever it
// sends back meanwhile (a status) is read and dropped.
// `shut`: this end's sending side was shut by an earlier wait (shutting it again fails once the
// printer closed).
bool PeerKept(int fd, std::chrono::milliseconds timeout, bool cancellable, bool shut = false) {
  if (!shut && ::shutdown(fd, SHUT_WR) != 0) {
    const int error = SocketError(fd);
    errno = error != 0 ? error : ECONNRESET;
    return false;
  }
  const auto start = Clock::now();
  for (;;) {
    char buf[512];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      errno = ECONNRESET;
      return false;
    }
    if (cancellable && Cancelled()) {
      errno = ECANCELED;
      return false;
    }
    const auto waited = Clock::now() - start;
    if (waited >= timeout) {
      errno = ETIME;
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timeout - waited).count();
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
  }
}

// The rest of a document whose sending stalled: sent as soon as the target takes data again,
// then drained, then the descriptor (and with it the device lock) is let go. Nothing here ends
// it but the target's own failure. `total`: the bytes of the whole document; `taken`: whether the
// target was already heard to hold all of them.
void Complete(int fd, std::string rest, bool device, bool queue, bool socket, bool shut, std::string key,
              size_t total, bool taken, std::function<void(Outcome)> ended, std::function<void()> onTaken) {
  std::thread([=, rest = std::move(rest), key = std::move(key), ended = std::move(ended),
               onTaken = std::move(onTaken)]() mutable {
    size_t done = 0;
    bool ok = true;
    const auto day = std::chrono::hours(24);
    while (ok && done < rest.size())
      if (!WriteAll(fd, rest, socket, day, false, done) && errno != ETIMEDOUT) ok = false;
    // A device that fails to drain lost what it held; a TCP printer's close tells below (a
    // connection closed both ways reads as hung up here, whether it closed in order or not).
    bool held = ok;
    if (ok && (device || queue))
      for (;;) {
        if (WaitTaken(fd, device, queue, socket, day, false)) break;
        if (errno != ETIMEDOUT) {
          const long long acked = socket ? AcknowledgedBytes(fd) : 0;
          held = socket && (acked < 0 || acked >= static_cast<long long>(total));
          break;
        }
      }
    // Every byte is at the target now: the process's end no longer cuts it.
    bool whole = shut;
    if (held && !whole) {
      Pending& p = PendingRegistry();
      std::lock_guard lock(p.mutex);
      p.whole.insert(key);
      whole = true;
    }
    if (held && !taken && onTaken) {
      try {
        onTaken();
      } catch (...) {
      }
    }
    // A TCP printer's close is waited for as long as the rest was: it tells whether it kept the
    // document. A reset after it acknowledged every byte leaves that unknown.
    Outcome outcome = held ? Outcome::Delivered : Outcome::Failed;
    if (held && socket && !PeerKept(fd, day, false, shut)) outcome = Outcome::Failed;
    if (outcome == Outcome::Failed && socket && AcknowledgedBytes(fd) >= static_cast<long long>(total))
      outcome = Outcome::Uncertain;
    TookData(key, outcome != Outcome::Failed);
    ::close(fd);
    if (ended) {
      try {
        ended(outcome);
      } catch (...) {
      }
    }
    // What the report holds goes with it, before the document stops counting as pending.
    ended = nullptr;
    onTaken = nullptr;
    Pending& p = PendingRegistry();
    {
      std::lock_guard lock(p.mutex);
      const auto it = p.keys.find(key);
      if (it != p.keys.end()) p.keys.erase(it);
      if (const auto w = p.whole.find(key); whole && w != p.whole.end()) p.whole.erase(w);
      if (p.keys.count(key) == 0) p.names.erase(key);
    }
    p.done.notify_all();
  }).detach();
}

// A CUPS job and its queue as the print server tells them.
struct JobState {
  bool known = false;  // the server answered for the job
  int state = 0;       // ipp_jstate_t
  bool queueStopped = false;
};
JobState QueryJob(http_t* http, const std::string& queue, int job) {
  const internal::CupsLibrary& c = internal::Cups();
  JobState st;
  const std::string jobUri = "ipp://localhost/jobs/" + std::to_string(job);
  ipp_t* request = c.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, jobUri.c_str());
  c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, c.cupsUser());
  if (ipp_t* answer = c.cupsDoRequest(http, request, "/")) {
    if (ipp_attribute_t* a = c.ippFindAttribute(answer, "job-state", IPP_TAG_ENUM)) {
      st.known = true;
      st.state = c.ippGetInteger(a, 0);
    }
    c.ippDelete(answer);
  }
  const std::string printerUri = "ipp://localhost/printers/" + queue;
  request = c.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.c_str());
  c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state");
  if (ipp_t* answer = c.cupsDoRequest(http, request, "/")) {
    if (ipp_attribute_t* a = c.ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM))
      st.queueStopped = c.ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
    c.ippDelete(answer);
  }
  return st;
}
bool JobEnded(int state) {
  return state == IPP_JSTATE_COMPLETED || state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED;
}
// The queue does not print the job now: stopped, or the job held or stopped.
bool JobHeld(const JobState& st) {
  return st.queueStopped || st.state == IPP_JSTATE_HELD || st.state == IPP_JSTATE_STOPPED;
}

// A CUPS job followed in the background until the queue printed it or gave it up; a queue that
// prints again ends its stop.
void FollowInBackground(std::string queue, int job, std::string key, std::function<void(Outcome)> ended) {
  std::thread([queue = std::move(queue), job, key = std::move(key), ended = std::move(ended)]() mutable {
    const auto limit = Clock::now() + std::chrono::hours(24);
    Outcome outcome = Outcome::Failed;
    http_t* http = nullptr;
    while (Clock::now() < limit) {
      if (!http) http = internal::ConnectCups(nullptr);
      if (http) {
        const JobState st = QueryJob(http, queue, job);
        if (!JobHeld(st)) TookData(key);
        if (st.known && JobEnded(st.state)) {
          if (st.state == IPP_JSTATE_COMPLETED) outcome = Outcome::Delivered;
          break;
        }
        if (!st.known) {
          internal::Cups().httpClose(http);
          http = nullptr;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(http ? 200 : 1000));
    }
    if (http) internal::Cups().httpClose(http);
    TookData(key, outcome == Outcome::Delivered);
    if (ended) {
      try {
        ended(outcome);
      } catch (...) {
      }
    }
    ended = nullptr;
    Pending& p = PendingRegistry();
    {
      std::lock_guard lock(p.mutex);
      if (const auto it = p.keys.find(key); it != p.keys.end()) p.keys.erase(it);
      if (const auto w = p.whole.find(key); w != p.whole.end()) p.whole.erase(w);
      if (p.keys.count(key) == 0) p.names.erase(key);
    }
    p.done.notify_all();
  }).detach();
}

// The codes a printer that cannot be reached meets, as it is tried again: those of Unreachable,
// and a connection that got no answer.
bool TriedAgain(int code) {
  return Unreachable(code) || code == ETIMEDOUT;
}
// A connection that got no answer, as it is reported: the host does not answer.
int Reported(int code) {
  return code == ETIMEDOUT ? EHOSTUNREACH : code;
}

// The device this thread last let go of, and when: a thread that sends documents back to back
// gives the other writers (polling for the lock) a turn before it takes the device again.
struct LastRelease {
  std::string key;
  Clock::time_point at;
};
thread_local LastRelease t_lastRelease;
constexpr auto kTurn = std::chrono::milliseconds(20);

std::string Seconds(std::chrono::milliseconds t) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(t).count());
}

}  // namespace

RawPrinter::~RawPrinter() {
  Close();
}

bool RawPrinter::Fail(int code, const std::string& text) {
  errorCode_ = code != 0 ? code : -1;
  errorText_ = text;
  return false;
}

bool RawPrinter::FailErrno(const std::string& what) {
  const int code = errno;
  return Fail(code, what + ": " + std::strerror(code));
}

bool RawPrinter::FailCups(const std::string& what) {
  return Fail(static_cast<int>(internal::Cups().cupsLastError()),
              what + ": " + internal::Cups().cupsLastErrorString());
}

bool RawPrinter::FailStalled(int code) {
  if (code == ECANCELED) return Fail(ECANCELED, "sending to " + name_ + " was cancelled");
  if (code == ECONNRESET || code == EPIPE)
    return Fail(ECONNRESET, "the printer " + name_ + " dropped the connection");
  if (code == kDroppedAfterTaking)
    return Fail(kDroppedAfterTaking,
                "the printer " + name_ + " took every byte and dropped the connection without confirming");
  if (code == ETIME)
    return Fail(ETIME, "the printer " + name_ + " did not confirm the document within " +
                           Seconds(StopLimit()) + " s");
  return Fail(ETIMEDOUT, "the printer " + name_ + " took no data for " + Seconds(StopLimit()) + " s");
}

bool RawPrinter::Reach(const std::string& key, const std::function<int()>& attempt) {
  // Tried in the background already: it still does not answer.
  if (const int code = ProbeCode(key)) {
    errno = Reported(code);
    return false;
  }
  const auto first = Clock::now();
  bool stopped = false;
  for (;;) {
    fd_ = attempt();
    if (fd_ >= 0) {
      if (stopped) TookData(key);
      return true;
    }
    const int code = errno;
    if (!TriedAgain(code)) return false;
    if (Cancelled()) {
      errno = ECANCELED;
      return false;
    }
    // A printer busy with another sender may refuse for a moment: only one that cannot be
    // reached for the write time-out has stopped, since its first refusal.
    if (Clock::now() - first >= WriteTimeout()) {
      stopped = true;
      if (!WaitStopped(key, name_, StopKind::Unreachable, first)) {
        StartProbe(key, code, attempt);
        errno = Reported(code);
        return false;
      }
    }
    const auto next = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < next && !Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void RawPrinter::Taken() {
  if (taken_) return;
  taken_ = true;
  if (t_delivery && t_delivery->taken_) {
    try {
      t_delivery->taken_();
    } catch (...) {
    }
  }
}

bool RawPrinter::Open(const std::string& name) {
  Close();
  errorCode_ = 0;
  errorText_.clear();
  const auto target = Resolve(name);
  if (!target) return Fail(EINVAL, "unknown printer or port " + name);
  name_ = name;
  target_ = *target;
  terminal_ = device_ = wrote_ = shut_ = dead_ = false;
  key_.clear();
  switch (target_.kind) {
    case TargetKind::Device: {
      // Non-blocking: neither the open nor a write waits for ever on a printer that takes no data.
      // A node that is gone (the printer unplugged or off) is waited for as a stop.
      const std::string path = target_.path;
      if (!Reach("path:" + path,
                 [path] { return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); }))
        return errno == ECANCELED ? FailStalled(ECANCELED) : FailErrno("cannot open " + path);
      break;
    }
    case TargetKind::File:
      fd_ = ::open(target_.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (fd_ < 0) return FailErrno("cannot open " + target_.path);
      break;
    case TargetKind::Tcp:
      key_ = "tcp:" + target_.host + ":" + std::to_string(target_.port);
      if (IsPending(key_))
        return Fail(EBUSY, "the printer " + name_ + " has not taken the previous document yet");
      {
        // A printer that is off, rebooting or out of the network is waited for as a stop.
        const std::string host = target_.host;
        const int port = target_.port;
        if (!Reach(key_, [host, port] { return ConnectTcp(host, port); }))
          return errno == ECANCELED ? FailStalled(ECANCELED)
                                    : FailErrno("cannot connect to " + host + ":" + std::to_string(port));
      }
      break;
    case TargetKind::Cups: {
      std::string error;
      http_ = internal::ConnectCups(&error);
      if (!http_) return Fail(ECONNREFUSED, error);
      break;
    }
  }
  if (target_.kind == TargetKind::Device || target_.kind == TargetKind::File) {
    // The same device or file under any of its names (a link, the node itself) is one target.
    struct stat st {};
    if (fstat(fd_, &st) != 0) return FailErrno("cannot open " + target_.path);
    if (S_ISCHR(st.st_mode)) {
      device_ = true;
      terminal_ = isatty(fd_) != 0;
      key_ = "chr:" + std::to_string(st.st_rdev);
      // A terminal's output processing (a line feed sent as CR LF, and the like) would change the
      // label's bytes: they go as they are. The line's other settings are the port's.
      termios t{};
      if (terminal_ && tcgetattr(fd_, &t) == 0 && (t.c_oflag & OPOST)) {
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(fd_, TCSANOW, &t);
      }
    } else {
      key_ = "file:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
  }
  open_ = true;
  return true;
}

// The device lock: an exclusive lock on the open device or file, so that no other writer (another
// thread with a descriptor of its own, another process, a spooled batch that writes to a port)
// puts its bytes between this document's. Another writer holds it while it sends one document:
// the wait is bounded by twice the write time-out (its write and its drain).
bool RawPrinter::LockTarget() {
  const std::string busy = "the printer " + name_ + " has not taken the previous document yet";
  if (IsPending(key_)) return Fail(EBUSY, busy);
  if (t_lastRelease.key == key_) {
    const auto since = Clock::now() - t_lastRelease.at;
    if (since < kTurn) std::this_thread::sleep_for(kTurn - since);
  }
  const auto limit = StopLimit() + WriteTimeout() * 2;
  const auto start = Clock::now();
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return FailErrno("cannot lock " + name_);
    if (Cancelled()) return FailStalled(ECANCELED);
    if (IsPending(key_)) return Fail(EBUSY, busy);
    if (Clock::now() - start >= limit)
      return Fail(EBUSY,
                  "the printer " + name_ + " was busy with another writer for " + Seconds(limit) + " s");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  locked_ = true;
  return true;
}

void RawPrinter::HandOver(const std::string& rest) {
  if (fd_ < 0) return;
  {
    Pending& p = PendingRegistry();
    std::lock_guard lock(p.mutex);
    p.keys.insert(key_);
    p.names[key_] = name_;
    if (shut_) p.whole.insert(key_);
  }
  for (DeliveryScope* d = t_delivery; d; d = d->previous_) d->handedOver_ = true;
  const bool socket = target_.kind == TargetKind::Tcp;
  Complete(fd_, rest, device_, terminal_ || socket, socket, shut_, key_, written_ + rest.size(), taken_,
           t_delivery ? t_delivery->ended_ : std::function<void(Outcome)>(),
           t_delivery ? t_delivery->taken_ : std::function<void()>());
  fd_ = -1;
  locked_ = false;
}

// A device gone in the middle of a document (unplugged, switched off): its descriptor is dead,
// and the printer is a stop past its limit, tried in the background until its node answers again.
bool RawPrinter::DeviceGone(int code) {
  dead_ = true;
  const std::string key = "path:" + target_.path;
  WaitStopped(key, name_, StopKind::Unreachable, Clock::now() - StopLimit());
  const std::string path = target_.path;
  StartProbe(key, code,
             [path] { return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); });
  errno = code;
  return FailErrno("cannot send to " + name_);
}

bool RawPrinter::StartDocument(const std::string& title, const std::string& dataType) {
  if (!open_) return Fail(EBADF, "printer not open");
  if (inDocument_) return Fail(EBUSY, "a document is already started");
  if (fd_ < 0 && target_.kind != TargetKind::Cups) return Fail(EBADF, "printer not open");
  if (target_.kind == TargetKind::Cups) {
    cups_option_t* options = nullptr;
    int count = 0;
    const bool raw = dataType == "RAW";
    if (raw) count = internal::Cups().cupsAddOption("raw", "true", count, &options);
    jobId_ = internal::Cups().cupsCreateJob(http_, target_.queue.c_str(), title.c_str(), count, options);
    internal::Cups().cupsFreeOptions(count, options);
    if (jobId_ == 0) return FailCups("cannot create the job on " + target_.queue);
    if (internal::Cups().cupsStartDocument(http_, target_.queue.c_str(), jobId_, title.c_str(),
                                           raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT,
                                           1) != HTTP_STATUS_CONTINUE) {
      FailCups("cannot start the document on " + target_.queue);
      internal::Cups().cupsCancelJob2(http_, target_.queue.c_str(), jobId_, 0);
      jobId_ = 0;
      return false;
    }
  } else if (target_.kind == TargetKind::Tcp) {
    if (IsPending(key_))
      return Fail(EBUSY, "the printer " + name_ + " has not taken the previous document yet");
  } else if (!LockTarget()) {
    return false;
  }
  inDocument_ = true;
  taken_ = false;
  written_ = 0;
  return true;
}

bool RawPrinter::StartPage() {
  return inDocument_ ? true : Fail(EBADF, "no document started");
}
bool RawPrinter::EndPage() {
  return inDocument_ ? true : Fail(EBADF, "no document started");
}

bool RawPrinter::Write(const std::string& bytes) {
  if (!open_) return Fail(EBADF, "printer not open");
  if (!inDocument_) return Fail(EBADF, "no document started");
  if (target_.kind == TargetKind::Cups) {
    if (bytes.empty()) return true;
    if (internal::Cups().cupsWriteRequestData(http_, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
      return FailCups("cannot send to " + target_.queue);
    return true;
  }
  if (fd_ < 0) return Fail(EBADF, "the printer " + name_ + " is no longer open");
  const bool socket = target_.kind == TargetKind::Tcp;
  size_t done = 0;
  int code = 0;
  for (;;) {
    const size_t before = done;
    const bool all = WriteAll(fd_, bytes, socket, Patience(key_), true, done);
    code = errno;
    if (done > 0) wrote_ = true;
    if (done > before) TookData(key_);
    if (all) {
      written_ += bytes.size();
      return true;
    }
    // A printer that stopped (a paper or ribbon change) is waited for, up to the stop limit.
    if (code != ETIMEDOUT || !WaitStopped(key_, name_)) break;
  }
  written_ += done;
  if (socket && (code == ECONNRESET || code == EPIPE)) return FailStalled(code);
  if (device_ && Unreachable(code)) return DeviceGone(code);
  if (code != ETIMEDOUT && code != ECANCELED) return FailErrno("cannot send to " + name_);
  // Never cut: what the printer did not take yet goes once it takes data again (it may already
  // hold the start of this document), and nothing else reaches it before.
  if (target_.kind != TargetKind::File) HandOver(bytes.substr(done));
  return FailStalled(code);
}

bool RawPrinter::EndDocument() {
  if (!inDocument_) return Fail(EBADF, "no document started");
  inDocument_ = false;
  if (target_.kind == TargetKind::Cups) {
    const int job = jobId_;
    if (internal::Cups().cupsFinishDocument(http_, target_.queue.c_str()) != IPP_STATUS_OK) {
      FailCups("cannot schedule the job on " + target_.queue);
      internal::Cups().cupsCancelJob2(http_, target_.queue.c_str(), job, 0);
      return false;
    }
    // The queue holds the job: it counts once the queue printed it.
    Taken();
    return FollowJob();
  }
  if (fd_ < 0) return Fail(EBADF, "the printer " + name_ + " is no longer open");
  const bool socket = target_.kind == TargetKind::Tcp;
  if (device_ || terminal_ || socket) {
    bool taken = false;
    int code = 0;
    for (;;) {
      taken = WaitTaken(fd_, device_, terminal_ || socket, socket, Patience(key_), true);
      code = errno;
      if (taken) TookData(key_);
      if (taken || code != ETIMEDOUT || !WaitStopped(key_, name_)) break;
    }
    if (!taken) {
      // A reset after the printer acknowledged every byte: it had all of the document.
      if (socket && (code == ECONNRESET || code == EPIPE)) {
        if (AcknowledgedBytes(fd_) >= static_cast<long long>(written_)) {
          Taken();
          return FailStalled(kDroppedAfterTaking);
        }
        return FailStalled(code);
      }
      if (device_ && Unreachable(code)) return DeviceGone(code);
      if (code != ETIMEDOUT && code != ECANCELED) return FailErrno("cannot send to " + name_);
      // A device keeps the descriptor until it drained (closing it now would drop what it holds);
      // a TCP peer gets the rest from the system after the close.
      if (!socket) HandOver("");
      return FailStalled(code);
    }
    Taken();
    if (socket) {
      // A printer that took every byte and does not close within the write time-out has stopped
      // (its paper or ribbon is being changed) with the document in its hands: it is waited for
      // as any stop, up to the stop limit. Past it (or cancelled) the connection is left to the
      // background, which hears the printer's close or reset whenever it comes: never closed
      // here, leaving the document's fate unknown.
      for (;;) {
        taken = PeerKept(fd_, Patience(key_), true, shut_);
        code = errno;
        shut_ = true;
        if (taken) TookData(key_);
        if (taken || code != ETIME || !WaitStopped(key_, name_)) break;
      }
      if (!taken) {
        if (code == ETIME || code == ECANCELED) HandOver("");
        // Every byte was acknowledged before: a reset now leaves the document's fate unknown.
        if (code == ECONNRESET || code == EPIPE) return FailStalled(kDroppedAfterTaking);
        return FailStalled(code);
      }
    }
  }
  if (locked_) {
    flock(fd_, LOCK_UN);
    locked_ = false;
    t_lastRelease = {key_, Clock::now()};
  }
  return true;
}

bool RawPrinter::Close() {
  bool ok = true;
  if (http_) {
    if (inDocument_ && jobId_ != 0) internal::Cups().cupsCancelJob2(http_, target_.queue.c_str(), jobId_, 0);
    internal::Cups().httpClose(http_);
    http_ = nullptr;
  }
  if (fd_ >= 0) {
    // A device that still holds bytes would make close wait for them (a serial port's closing
    // wait) or drop them (a USB printer's last transfer): it drains in the background instead.
    // One that is gone holds nothing any more.
    if (device_ && wrote_ && !dead_ &&
        !WaitTaken(fd_, true, terminal_, false, std::chrono::milliseconds(0), false)) {
      HandOver("");
    } else if (::close(fd_) != 0) {
      ok = FailErrno("cannot close " + name_);
    }
    fd_ = -1;
  }
  open_ = false;
  inDocument_ = false;
  locked_ = false;
  return ok;
}

bool RawPrinter::FollowJob() {
  const std::string key = "cups:" + target_.queue;
  const std::string job = std::to_string(jobId_);
  const auto start = Clock::now();
  bool stopped = false;
  for (;;) {
    const JobState st = QueryJob(http_, target_.queue, jobId_);
    if (!st.known) return FailCups("cannot follow job " + job + " on " + target_.queue);
    if (st.state == IPP_JSTATE_COMPLETED) {
      if (stopped) TookData(key);
      return true;
    }
    if (st.state == IPP_JSTATE_CANCELED || st.state == IPP_JSTATE_ABORTED) {
      if (stopped) TookData(key, false);
      return Fail(kJobNotPrinted, "the queue " + target_.queue +
                                      (st.state == IPP_JSTATE_ABORTED ? " aborted" : " cancelled") + " job " +
                                      job);
    }
    // A queue that does not print the job now (stopped, the job held) is a stop of the printer.
    bool past = false;
    if (JobHeld(st)) {
      stopped = true;
      past = !WaitStopped(key, name_, StopKind::Queue, Clock::now());
    } else if (stopped) {
      TookData(key);
      stopped = false;
    }
    // A queue busy with other jobs for longer than a stop would be waited for is left too.
    if (!past && !stopped && Clock::now() - start >= StopLimit() + WriteTimeout() * 2) past = true;
    if (past || Cancelled()) {
      {
        Pending& p = PendingRegistry();
        std::lock_guard lock(p.mutex);
        p.keys.insert(key);
        p.names[key] = name_;
        p.whole.insert(key);  // a job in a queue is never cut
      }
      for (DeliveryScope* d = t_delivery; d; d = d->previous_) d->handedOver_ = true;
      FollowInBackground(target_.queue, jobId_, key,
                         t_delivery ? t_delivery->ended_ : std::function<void(Outcome)>());
      if (Cancelled()) return FailStalled(ECANCELED);
      return Fail(ETIMEDOUT, "the queue " + target_.queue + " did not print job " + job + " within " +
                                 Seconds(StopLimit()) + " s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void SendRaw(const std::string& name, const std::string& bytes, const std::string& title) {
  RawPrinter printer;
  if (!printer.Open(name) || !printer.StartDocument(title) || !printer.StartPage() || !printer.Write(bytes) ||
      !printer.EndPage() || !printer.EndDocument() || !printer.Close())
    throw Error(printer.ErrorText(), printer.ErrorCode());
}

int SpoolFile(const std::string& name, const std::string& path, const std::string& title) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ENOENT;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return EIO;
  try {
    SendRaw(name, bytes, title);
  } catch (const Error& e) {
    return e.Code();
  }
  return 0;
}

}  // namespace printers

namespace printers {

CancelScope::CancelScope(const std::atomic<bool>* flag) : previous_(t_cancel) {
  t_cancel = flag;
}
CancelScope::~CancelScope() {
  t_cancel = previous_;
}

DeliveryScope::DeliveryScope(std::function<void(Outcome)> ended, std::function<void()> taken)
    : ended_(std::move(ended)), taken_(std::move(taken)), previous_(t_delivery) {
  // The enclosing scope hears of the document too, after this one.
  if (previous_ && previous_->ended_)
    ended_ = [inner = std::move(ended_), outer = previous_->ended_](Outcome outcome) {
      try {
        if (inner) inner(outcome);
      } catch (...) {
      }
      outer(outcome);
    };
  if (previous_ && previous_->taken_)
    taken_ = [inner = std::move(taken_), outer = previous_->taken_] {
      try {
        if (inner) inner();
      } catch (...) {
      }
      outer();
    };
  t_delivery = this;
}
DeliveryScope::~DeliveryScope() {
  t_delivery = previous_;
}

bool Unreachable(int code) {
  switch (code) {
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EIO:
    case ESHUTDOWN:
      return true;
    default:
      return false;
  }
}

int PendingDocuments() {
  Pending& p = PendingRegistry();
  std::lock_guard lock(p.mutex);
  return static_cast<int>(p.keys.size());
}

std::vector<std::string> PendingPrinters() {
  Pending& p = PendingRegistry();
  std::lock_guard lock(p.mutex);
  std::set<std::string> names;
  for (const auto& key : p.keys) names.insert(p.names[key]);
  return {names.begin(), names.end()};
}

std::vector<std::string> PendingCutPrinters() {
  Pending& p = PendingRegistry();
  std::lock_guard lock(p.mutex);
  std::set<std::string> names;
  std::multiset<std::string> whole = p.whole;
  for (const auto& key : p.keys) {
    if (const auto w = whole.find(key); w != whole.end()) {
      whole.erase(w);
      continue;
    }
    names.insert(p.names[key]);
  }
  return {names.begin(), names.end()};
}

bool WaitPendingDocuments(std::chrono::milliseconds timeout) {
  Pending& p = PendingRegistry();
  std::unique_lock lock(p.mutex);
  return p.done.wait_for(lock, timeout, [&] { return p.keys.empty(); });
}

void SetStopObserver(StopObserver observer) {
  Stops& s = StopRegistry();
  std::lock_guard lock(s.mutex);
  s.observer = std::move(observer);
}

bool Stopped(const std::string& name) {
  Stops& s = StopRegistry();
  std::lock_guard lock(s.mutex);
  for (const auto& [key, stop] : s.since)
    if (stop.name == name) return true;
  return false;
}

void SetDeviceReports(DeviceReports reports) {
  std::lock_guard lock(ReportsMutex());
  Reports() = std::move(reports);
}

}  // namespace printers
