#pragma once
// Reading the far end of a device (a pseudo-terminal's master, the other link of a socat pair)
// in a test: what arrives until a condition on it holds.
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace testsupport {

// Reads `fd` (non-blocking) until `done` holds on what was read or `limit` passed; `idle` runs
// whenever nothing was there (a short sleep, or a wait that processes events).
inline std::string ReadDeviceUntil(int fd, const std::function<bool(const std::string&)>& done,
                                   std::chrono::milliseconds limit, const std::function<void()>& idle) {
  std::string data;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done(data) && std::chrono::steady_clock::now() < end) {
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0)
      data.append(buf, static_cast<size_t>(n));
    else
      idle();
  }
  return data;
}

}  // namespace testsupport
