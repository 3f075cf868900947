// The network label printer simulator keeps each connection's bytes, in memory and in a file.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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
