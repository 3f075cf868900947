// The label printer simulators keep each connection's bytes, in memory and in a file, print what
// a label printer prints of them, and are switched off, unplugged and closed as printers are.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "LabelPrinterSim.h"
#include "support/TestPaths.h"

namespace {

void SendBytes(int port, const std::string& bytes, bool oneAtATime) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  if (oneAtATime) {
    for (char c : bytes) {
      ASSERT_EQ(write(fd, &c, 1), 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } else {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  close(fd);
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(LabelPrinterSim, RecordsEveryConnectionByteForByte) {
  char pattern[] = "/tmp/kblblsim.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  {
    sim::LabelPrinterSim printer;
    const int port = printer.Start(0, "127.0.0.1", dir.string());
    ASSERT_GT(port, 0);
    SendBytes(port, "^XA^FD1^XZ\r\n", true);
    SendBytes(port, all, false);
    SendBytes(port, "", false);
    ASSERT_TRUE(printer.WaitConnections(3));
    EXPECT_EQ(printer.Received(0), "^XA^FD1^XZ\r\n");
    EXPECT_EQ(printer.Received(1), all);
    EXPECT_EQ(printer.Received(2), "");
    EXPECT_EQ(printer.Received(3, std::chrono::milliseconds(50)), "") << "no fourth connection";
  }
  EXPECT_EQ(ReadFile(dir / "connection-0001.prn"), "^XA^FD1^XZ\r\n");
  EXPECT_EQ(ReadFile(dir / "connection-0002.prn"), all);
  EXPECT_TRUE(std::filesystem::exists(dir / "connection-0003.prn"));
  std::filesystem::remove_all(dir);
}

// A stalled printer reads nothing for the time it was told, neither the connection it was reading
// nor a new one, then reads on: every label arrives whole, and the sender sees the printer's
// orderly close only after the stall (what a sender that waits for that close relies on).
TEST(LabelPrinterSim, AStalledPrinterReadsNothingUntilTheStallEndsThenReadsOn) {
  using namespace std::chrono_literals;
  sim::LabelPrinterSim printer;
  const int port = printer.Start(0);
  for (const bool midLabel : {true, false}) {
    SCOPED_TRACE(midLabel ? "a stall in the middle of a label" : "a stall between labels");
    const size_t before = printer.Connections();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::chrono::steady_clock::time_point end;
    if (!midLabel) {
      end = std::chrono::steady_clock::now() + 1500ms;
      printer.Stall(1500ms);
      EXPECT_TRUE(printer.Stalled());
    }
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << "the system takes it";
    ASSERT_EQ(write(fd, "^XA^FD", 6), 6);
    if (midLabel) {
      end = std::chrono::steady_clock::now() + 1500ms;
      printer.Stall(1500ms);
      printer.Stall(200ms);  // a shorter one meanwhile ends nothing earlier
    }
    ASSERT_EQ(write(fd, "22^XZ", 5), 5);
    ASSERT_EQ(shutdown(fd, SHUT_WR), 0);
    char c;
    EXPECT_EQ(read(fd, &c, 1), 0) << "the printer closes in order";
    EXPECT_GE(std::chrono::steady_clock::now(), end) << "only once the stall is over";
    close(fd);
    ASSERT_TRUE(printer.WaitConnections(before + 1));
    EXPECT_EQ(printer.Received(before), "^XA^FD22^XZ");
    EXPECT_FALSE(printer.Stalled());
  }
}

// What a label printer prints of the bytes it reads: each format once its end arrives, whatever the
// reads it came in; a cut format is discarded by "~JA" or by the printer switched off, and merges
// into the next label otherwise.
TEST(PrintedLabels, EachFormatPrintsAtItsEndAndACutOneOnlyIntoTheNext) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;  // "" stands for the printer switched off
    std::vector<std::string> printed;
  } cases[] = {
      {"two labels", {"^XA^FD1^FS^XZ\r\n^XA^FD2^FS^XZ\r\n"}, {"^XA^FD1^FS^XZ", "^XA^FD2^FS^XZ"}},
      {"commands split across reads", {"^X", "A^FD1^FS^", "X", "Z\r\n"}, {"^XA^FD1^FS^XZ"}},
      {"lower case", {"^xa^fd1^fs^xz"}, {"^xa^fd1^fs^xz"}},
      {"a cut label merges into the next", {"^XA^FD77", "^XA^FD2^FS^XZ"}, {"^XA^FD77^XA^FD2^FS^XZ"}},
      {"cancel all discards the cut one", {"^XA^FD77", "~JA\r\n^XA^FD2^FS^XZ"}, {"^XA^FD2^FS^XZ"}},
      {"switched off it loses the cut one", {"^XA^FD77", "", "^XA^FD2^FS^XZ"}, {"^XA^FD2^FS^XZ"}},
      {"an end without a start prints nothing", {"^FD1^XZ", "~JA"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::PrintedLabels p;
    std::string all;
    for (const std::string& r : c.reads) {
      if (r.empty())
        p.PowerOff();
      else
        p.Feed(r);
      all += r;
    }
    EXPECT_EQ(p.Labels(), c.printed);
    if (std::string(c.name).find("switched off") == std::string::npos) {
      EXPECT_EQ(sim::LabelsPrinted(all), c.printed) << "as one stream";
    }
  }
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// The answer a sender gets after it wrote: 0 for an orderly close, else the error (ECONNRESET).
int Answer(int fd) {
  char c;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 60000) != 1) return ETIMEDOUT;
  const ssize_t n = read(fd, &c, 1);
  return n == 0 ? 0 : n < 0 ? errno : -1;
}

// Switched off, the printer refuses connections, resets the one it was reading and loses the format
// it held open; switched on, it listens again on the same port and prints as before.
TEST(LabelPrinterSim, ASwitchedOffPrinterRefusesConnectionsAndLosesItsOpenFormat) {
  sim::LabelPrinterSim printer;
  const int port = printer.Start(0);
  SendBytes(port, "^XA^FD1^FS^XZ\r\n", false);
  ASSERT_TRUE(printer.WaitConnections(1));
  const int cut = Connect(port);
  ASSERT_GE(cut, 0);
  ASSERT_EQ(write(cut, "^XA^FD2", 7), 7);
  printer.SwitchOff();
  EXPECT_TRUE(printer.SwitchedOff());
  EXPECT_EQ(Answer(cut), ECONNRESET) << "the connection it read went with its power";
  close(cut);
  errno = 0;
  EXPECT_EQ(Connect(port), -1);
  EXPECT_EQ(errno, ECONNREFUSED);
  // The cut connection counts once the printer took it; a busy machine may switch it off first.
  const size_t taken = printer.Connections();
  printer.SwitchOn();
  SendBytes(port, "^XA^FD3^FS^XZ\r\n", false);
  ASSERT_TRUE(printer.WaitConnections(taken + 1));
  EXPECT_EQ(printer.Printed(), (std::vector<std::string>{"^XA^FD1^FS^XZ", "^XA^FD3^FS^XZ"}));
}

// A printer that closes as soon as it has the format's end leaves the sender's line end unread:
// the sender meets a reset although the label was taken whole, and it prints.
TEST(LabelPrinterSim, APrinterThatClosesAtTheFormatsEndResetsWithTheLineEndUnread) {
  sim::LabelPrinterSim printer;
  printer.SetCloseAtFormatEnd(true);
  const int port = printer.Start(0);
  for (const std::string& label :
       {std::string("^XA^FD1^FS^XZ"), "^XA^FD" + std::string(200000, 'X') + "^FS^XZ"}) {
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    const std::string bytes = label + "\r\n";
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(Answer(fd), ECONNRESET);
    close(fd);
  }
  ASSERT_TRUE(printer.WaitConnections(2));
  EXPECT_EQ(printer.Received(0), "^XA^FD1^FS^XZ") << "not a byte after the end";
  EXPECT_EQ(printer.Printed().size(), 2u);
}

// A serial printer behind a link: unplugged, the link goes and a descriptor opened before fails;
// plugged again, a new line stands behind the same link and prints on.
TEST(SerialLabelPrinterSim, AnUnpluggedPrinterLosesItsNodeAndGetsItBackWhenPlugged) {
  char pattern[] = "/tmp/kblblsim.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string link = (dir / "lp0").string();
  sim::SerialLabelPrinterSim printer;
  EXPECT_EQ(printer.Start((dir / "serial.prn").string(), link, dir.string()), link);
  int fd = open(link.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "^XA1^XZ", 7), 7);
  const auto printed = [&](size_t n) {
    for (int i = 0; i < 6000 && printer.Printed().size() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return printer.Printed().size();
  };
  ASSERT_EQ(printed(1), 1u);
  ASSERT_EQ(write(fd, "^XA2", 4), 4);  // cut by the unplugging
  printer.Unplug();
  errno = 0;
  EXPECT_LT(open(link.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC), 0);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(write(fd, "^XZ", 3), -1) << "the line hung up";
  EXPECT_EQ(errno, EIO);
  close(fd);
  printer.Plug();
  fd = open(link.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "^XA3^XZ", 7), 7);
  ASSERT_EQ(printed(2), 2u);
  EXPECT_EQ(printer.Printed(), (std::vector<std::string>{"^XA1^XZ", "^XA3^XZ"})) << "the cut one went";
  EXPECT_EQ(ReadFile(dir / "label-0002.prn"), "^XA3^XZ");
  close(fd);
  printer.Stop();
  EXPECT_FALSE(std::filesystem::exists(link));
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A port that is not a number of 0 to 65535 is refused with a message and exit status 2.
TEST(LabelPrinterSimProgram, RefusesABadPortAndSaysSo) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kbsimlp." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const std::string port : {"abc", "12x", "99999", "-1", "123456", "''"}) {
    const std::string err = (dir / "err.txt").string();
    const std::string cmd = std::string(KB_BINARY_DIR) + "/bin/kb-sim-label-printer" + " --port " + port +
                            " --record " + dir.string() + " 2>" + err;
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << port;
    EXPECT_EQ(WEXITSTATUS(status), 2) << port;
    EXPECT_NE(ReadFile(err).find("is not a whole number from 0 to 65535"), std::string::npos)
        << port << ": " << ReadFile(err);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
