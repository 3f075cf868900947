// kb-sim-barcode-reader: plays a serial barcode reader on a pseudo-terminal until interrupted.
//
//   kb-sim-barcode-reader --pty DIR   make a pseudo-terminal pair DIR/ttyA (the program's side, to
//                                     map as a COM port) and DIR/ttyB (the reader's side)
//   --end HEX                         the bytes that end each read (hexadecimal; 0d0a by default)
// A line "read CODE" on standard input sends CODE and the end once, as a reader does when a label
// passes before it; "read CODE N" sends it N times in a row, as a reader that reads a label held
// before it again and again. Each command is answered on standard output by "ok" once its bytes
// were handed to the line (or "error: ..."). End of input changes nothing.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "Arguments.h"
#include "Commands.h"
#include "PtyPair.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
  g_stop = 1;
}

int Usage() {
  std::fprintf(stderr, "usage: kb-sim-barcode-reader --pty DIR [--end HEX]\n");
  return 2;
}

// Pairs of hexadecimal digits, at least one.
std::string Bytes(const std::string& option, const std::string& hex) {
  if (hex.empty() || hex.size() % 2 != 0 ||
      hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw sim::BadArgument(option + ": '" + hex + "' is not pairs of hexadecimal digits");
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Writes all of `bytes`, waiting while the line is full; false when it failed.
bool WriteAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      return false;
    }
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  std::string pty, end = "\r\n";
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (i + 1 >= argc) return Usage();
      if (a == "--pty")
        pty = argv[++i];
      else if (a == "--end")
        end = Bytes(a, argv[++i]);
      else
        return Usage();
    }
  } catch (const sim::BadArgument& e) {
    std::fprintf(stderr, "kb-sim-barcode-reader: %s\n", e.what());
    return Usage();
  }
  if (pty.empty()) return Usage();
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::unique_ptr<sim::PtyPair> pair;
  int fd = -1;
  try {
    pair = std::make_unique<sim::PtyPair>(pty);
    fd = open(pair->B().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !isatty(fd))
      throw std::runtime_error("cannot open " + pair->B() + ": " + std::strerror(errno));
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kb-sim-barcode-reader: %s\n", e.what());
    return 1;
  }
  std::printf("serial %s\n", pair->A().c_str());
  std::fflush(stdout);
  sim::AnswerCommands([fd, &end](const std::string& line) -> std::string {
    if (line.rfind("read ", 0) != 0) return "error: unknown command";
    std::string code = line.substr(5);
    long times = 1;
    if (const size_t blank = code.find(' '); blank != std::string::npos) {
      try {
        times = sim::WholeNumber("read", code.substr(blank + 1), 1, 100);
      } catch (const sim::BadArgument& e) {
        return std::string("error: ") + e.what();
      }
      code.resize(blank);
    }
    if (code.empty()) return "error: read needs a code";
    for (long i = 0; i < times; ++i)
      if (!WriteAll(fd, code + end)) return std::string("error: ") + std::strerror(errno);
    std::fprintf(stderr, "read %s x%ld\n", code.c_str(), times);
    return "ok";
  });
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  close(fd);
  return 0;
}
