// The network label printer simulator keeps each connection's bytes, in memory and in a file.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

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
