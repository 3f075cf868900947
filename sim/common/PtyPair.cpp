#include "PtyPair.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace sim {

namespace {

// A path as a value of socat's address: its separators (',' ':' "!!"), quotes, brackets and
// backslashes are socat's own unless escaped, and an unescaped ",mode=0666" would be an option.
std::string SocatValue(const std::string& path) {
  constexpr std::string_view special = ",:!\"'\\()[]{}";
  std::string out;
  for (char c : path) {
    if (special.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

PtyPair::PtyPair(const std::string& folder, const std::string& nameA, const std::string& nameB)
    : a_(folder + "/" + nameA), b_(folder + "/" + nameB) {
  const std::string argA = "pty,raw,echo=0,link=" + SocatValue(a_);
  const std::string argB = "pty,raw,echo=0,link=" + SocatValue(b_);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // socat ends with the process that made the pair, however that one ends (killed with -9
    // included): no pair outlives its test. (The signal comes when the thread that forked ends:
    // pairs are made on a process's main thread.)
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    execlp("socat", "socat", argA.c_str(), argB.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // socat is quick, but a loaded machine may take seconds to start it: the wait ends as soon as
  // both links are there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  struct stat st {};
  while (std::chrono::steady_clock::now() < deadline) {
    if (stat(a_.c_str(), &st) == 0 && stat(b_.c_str(), &st) == 0) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("socat ended before making the pseudo-terminals");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  throw std::runtime_error("socat made no pseudo-terminals");
}

PtyPair::~PtyPair() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace sim
