#include "printers/RawPrinter.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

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

// Writes all of bytes to a non-blocking descriptor. The printer may take no data for at most
// timeoutMs at a time; false with errno set (ETIMEDOUT when it took nothing for that long). Some
// devices report ready to poll and still refuse the data: the wait then goes on in short steps.
bool WriteAll(int fd, const std::string& bytes, bool socket, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto timeout = std::chrono::milliseconds(timeoutMs);
  auto lastProgress = Clock::now();
  bool refusedAfterReady = false;
  size_t done = 0;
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

bool RawPrinter::Open(const std::string& name) {
  Close();
  errorCode_ = 0;
  errorText_.clear();
  const auto target = Resolve(name);
  if (!target) return Fail(ENODEV, "unknown printer or port " + name);
  name_ = name;
  target_ = *target;
  switch (target_.kind) {
    case TargetKind::Device:
      // Non-blocking: neither the open nor a write waits for ever on a printer that takes no data.
      fd_ = ::open(target_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
      if (fd_ < 0) return FailErrno("cannot open " + target_.path);
      break;
    case TargetKind::File:
      fd_ = ::open(target_.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (fd_ < 0) return FailErrno("cannot open " + target_.path);
      break;
    case TargetKind::Tcp:
      fd_ = ConnectTcp(target_.host, target_.port);
      if (fd_ < 0) return FailErrno("cannot connect to " + target_.host + ":" + std::to_string(target_.port));
      break;
    case TargetKind::Cups: {
      std::string error;
      http_ = internal::ConnectCups(&error);
      if (!http_) return Fail(ECONNREFUSED, error);
      break;
    }
  }
  open_ = true;
  return true;
}

bool RawPrinter::StartDocument(const std::string& title, const std::string& dataType) {
  if (!open_) return Fail(EBADF, "printer not open");
  if (inDocument_) return Fail(EBUSY, "a document is already started");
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
  }
  inDocument_ = true;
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
  if (target_.kind == TargetKind::Cups) {
    if (!inDocument_) return Fail(EBADF, "no document started");
    if (bytes.empty()) return true;
    if (internal::Cups().cupsWriteRequestData(http_, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
      return FailCups("cannot send to " + target_.queue);
    return true;
  }
  const auto timeout = WriteTimeout();
  if (WriteAll(fd_, bytes, target_.kind == TargetKind::Tcp, static_cast<int>(timeout.count()))) return true;
  if (errno != ETIMEDOUT) return FailErrno("cannot send to " + name_);
  // What is still queued for the device is dropped, so that closing it does not wait for it.
  if (isatty(fd_)) tcflush(fd_, TCOFLUSH);
  return Fail(ETIMEDOUT,
              "the printer " + name_ + " took no data for " +
                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) + " s");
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
    if (::close(fd_) != 0) ok = FailErrno("cannot close " + name_);
    fd_ = -1;
  }
  open_ = false;
  inDocument_ = false;
  return ok;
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
