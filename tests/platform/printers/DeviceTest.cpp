// Documents to devices and TCP printers that stop taking data: a document counts as sent only
// once the target took it, is never cut or mixed with another (across threads and processes), and
// what a stalled target did not take still reaches it whole, before anything else, once it takes
// data again. Devices are pseudo-terminals opened by their /dev/pts path and by a link to it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "printers/Printers.h"
#include "printers/RawPrinter.h"
#include "support/DeviceRead.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A document that tells whether it arrived whole: "[" + tag + ":" + n times c + "]".
std::string Document(const std::string& tag, size_t n, char c) {
  return "[" + tag + ":" + std::string(n, c) + "]";
}

// Splits a stream into documents; false (with the reason) when anything is cut or mixed.
bool WholeDocuments(const std::string& stream, std::vector<std::string>& tags, std::string& why) {
  size_t pos = 0;
  while (pos < stream.size()) {
    if (stream[pos] != '[') {
      why = "no document starts at " + std::to_string(pos);
      return false;
    }
    const size_t colon = stream.find(':', pos);
    const size_t end = stream.find(']', pos);
    if (colon == std::string::npos || end == std::string::npos || colon > end) {
      why = "a document is cut at " + std::to_string(pos);
      return false;
    }
    const std::string body = stream.substr(colon + 1, end - colon - 1);
    if (body.empty() || body.find_first_not_of(body[0]) != std::string::npos) {
      why = "a document holds another's bytes at " + std::to_string(pos);
      return false;
    }
    tags.push_back(stream.substr(pos + 1, colon - pos - 1));
    pos = end + 1;
  }
  return true;
}

// Equal streams, or where they part (without printing megabytes).
::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return ::testing::AssertionFailure()
         << got.size() << " bytes instead of " << want.size() << ", first difference at " << i;
}

int SendDocument(const std::string& port, const std::string& bytes) {
  printers::RawPrinter p;
  const bool ok = p.Open(port) && p.StartDocument("t") && p.StartPage() && p.Write(bytes) && p.EndPage() &&
                  p.EndDocument();
  const int code = ok ? 0 : p.ErrorCode();
  p.Close();
  return code;
}

class DeviceOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kbdev.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fs::create_symlink(slave_, dir_ / "ttyLink");
    WriteConfig("WriteTimeout=1\nStopLimit=1\n");
  }
  void TearDown() override {
    printers::SetDeviceReports({});
    // What is still on its way is read, so that no background sender outlives the device.
    ReadUntil([](const std::string&) { return printers::PendingDocuments() == 0; }, 60s);
    close(master_);
    printers::SetConfigPath("");
    fs::remove_all(dir_);
  }
  void WriteConfig(const std::string& settings) {
    std::ofstream(dir_ / "printers.ini") << "[Settings]\n"
                                         << settings << "[Ports]\nCOM5=device:" << slave_
                                         << "\nCOM6=device:" << (dir_ / "ttyLink").string() << "\n";
    printers::SetConfigPath((dir_ / "printers.ini").string());
  }
  // Reads the far end until the condition holds on what was read (or the time is up).
  std::string ReadUntil(const std::function<bool(const std::string&)>& done,
                        std::chrono::milliseconds limit) {
    return testsupport::ReadDeviceUntil(master_, done, limit, [] { std::this_thread::sleep_for(2ms); });
  }
  // Reads the far end until nothing is pending and the writers are done.
  std::string ReadAll(const std::function<bool()>& writersDone) {
    return ReadUntil(
        [&](const std::string&) { return writersDone() && printers::PendingDocuments() == 0 && !Readable(); },
        120s);
  }
  bool Readable() {
    pollfd p{master_, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
  }
  // Whether every descriptor of the device was closed (the far end sees a hang-up).
  bool DeviceClosed() {
    pollfd p{master_, 0, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
  }

  fs::path dir_;
  int master_ = -1;
  std::string slave_;
};

// A printer that stops reading in the middle of a document: the write fails after the time-out,
// the next document is refused at once instead of following a cut one, and once the printer
// reads again the first document arrives whole, then the next.
TEST_F(DeviceOutput, AStalledDocumentIsFinishedWholeBeforeAnyOther) {
  const std::string first = Document("A", 1 << 20, 'a');  // more than the pseudo-terminal holds
  EXPECT_EQ(SendDocument("COM5", first), ETIMEDOUT);
  EXPECT_EQ(printers::PendingDocuments(), 1);
  EXPECT_EQ(SendDocument("COM6", Document("B", 100, 'b')), EBUSY) << "the same device by its link";
  EXPECT_TRUE(SameBytes(ReadAll([] { return true; }), first));
  EXPECT_EQ(SendDocument("COM5", Document("C", 100, 'c')), 0);
  EXPECT_EQ(ReadUntil([](const std::string& d) { return d.size() >= 104; }, 30s), Document("C", 100, 'c'));
}

// Two threads, each with its own descriptor of one device (one by the node, one by a link), and
// a second process: every document arrives whole and none is lost, while the far end reads in
// small steps.
TEST_F(DeviceOutput, WritersOfOneDeviceNeverMixTheirDocuments) {
  WriteConfig("WriteTimeout=60\n");
  constexpr int kEach = 8;
  constexpr size_t kSize = 20000;
  std::atomic<int> running{3};
  std::vector<std::string> errors;
  std::mutex errorsMutex;
  auto writer = [&](const std::string& port, char tag) {
    for (int i = 0; i < kEach; ++i) {
      const int code = SendDocument(port, Document(std::string(1, tag) + std::to_string(i), kSize, tag));
      if (code != 0) {
        std::lock_guard lock(errorsMutex);
        errors.push_back(port + ": " + std::to_string(code));
      }
    }
    --running;
  };
  // The other process runs this program's ChildWriter with the same configuration.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string filter = "--gtest_filter=DeviceOutputChild.ChildWriter";
  std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("KB_PRINTERS_INI=" + (dir_ / "printers.ini").string());
  env.push_back("KB_TEST_CHILD_WRITER=" + std::to_string(kEach));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  std::thread a(writer, "COM5", 'a'), b(writer, "COM6", 'b');
  std::thread waiter([&] {
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::lock_guard lock(errorsMutex);
      errors.push_back("the other process failed");
    }
    --running;
  });
  std::string read;
  const auto end = std::chrono::steady_clock::now() + 180s;
  while ((running > 0 || Readable()) && std::chrono::steady_clock::now() < end) {
    char buf[512];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0)
      read.append(buf, static_cast<size_t>(n));
    else
      std::this_thread::sleep_for(1ms);
  }
  a.join();
  b.join();
  waiter.join();
  EXPECT_TRUE(errors.empty()) << errors.front();
  std::vector<std::string> tags;
  std::string why;
  ASSERT_TRUE(WholeDocuments(read, tags, why)) << why;
  EXPECT_EQ(tags.size(), 3u * kEach);
  for (const char* t : {"a", "b", "c"})
    for (int i = 0; i < kEach; ++i)
      EXPECT_EQ(std::count(tags.begin(), tags.end(), t + std::to_string(i)), 1) << t << i;
}

// The rule of a serial port: a document counts as sent once the port's output queue is empty
// (the driver's count stands in for a real port's); a queue that stops draining fails the
// document after the time-out, and the port is not closed while it holds data (a close would
// wait for it, then drop it) but once it drained.
TEST_F(DeviceOutput, ASerialPortCountsADocumentSentOnceItsQueueDrained) {
  std::atomic<int> queued{0};
  std::atomic<int> asked{0};
  // Draining: 300, 200, 100, 0.
  std::atomic<int> step{0};
  printers::SetDeviceReports({.queuedBytes = [&](int) {
    ++asked;
    const int left = 300 - 100 * step++;
    return left > 0 ? left : 0;
  }});
  EXPECT_EQ(SendDocument("COM5", Document("A", 10, 'a')), 0);
  EXPECT_GE(asked.load(), 4) << "the queue was waited for until it was empty";
  // Stuck: the document fails, the port stays open until its queue drains.
  queued = 40;
  printers::SetDeviceReports({.queuedBytes = [&](int) { return queued.load(); }});
  EXPECT_EQ(SendDocument("COM5", Document("B", 10, 'b')), ETIMEDOUT);
  EXPECT_EQ(printers::PendingDocuments(), 1);
  EXPECT_EQ(SendDocument("COM5", Document("C", 10, 'c')), EBUSY);
  EXPECT_EQ(ReadUntil([](const std::string& d) { return d.size() >= 28; }, 30s),
            Document("A", 10, 'a') + Document("B", 10, 'b'));
  EXPECT_FALSE(DeviceClosed()) << "not closed while the port holds data";
  queued = 0;
  EXPECT_TRUE(printers::WaitPendingDocuments(60s));
  EXPECT_TRUE(DeviceClosed()) << "closed once drained";
}

// The rule of a USB printer: a non-blocking writer waits for the write path to go idle before it
// closes (a close kills the transfer still running); a printer that stays busy fails the
// document after the time-out and keeps its descriptor until idle.
TEST_F(DeviceOutput, AUsbPrinterIsClosedOnlyOnceItsWritePathIsIdle) {
  std::atomic<int> busyFor{3};  // polls before the write path is idle
  printers::SetDeviceReports({.writeIdle = [&](int) { return busyFor-- <= 0; }});
  EXPECT_EQ(SendDocument("COM5", Document("A", 10, 'a')), 0);
  EXPECT_LT(busyFor.load(), 0) << "the write path was waited for";
  std::atomic<bool> idle{false};
  printers::SetDeviceReports({.writeIdle = [&](int) { return idle.load(); }});
  EXPECT_EQ(SendDocument("COM5", Document("B", 10, 'b')), ETIMEDOUT);
  EXPECT_EQ(printers::PendingDocuments(), 1);
  EXPECT_FALSE(DeviceClosed());
  idle = true;
  EXPECT_TRUE(printers::WaitPendingDocuments(60s));
  EXPECT_TRUE(DeviceClosed());
  EXPECT_EQ(ReadUntil([](const std::string& d) { return d.size() >= 28; }, 30s),
            Document("A", 10, 'a') + Document("B", 10, 'b'));
}

// A thread's cancel flag ends its wait for a printer that takes nothing at once, however long
// the time-out; the rest of the document still reaches the printer whole.
TEST_F(DeviceOutput, ACancelledWriteEndsAtOnceAndItsDocumentStillArrivesWhole) {
  WriteConfig("WriteTimeout=3600\n");
  std::atomic<bool> cancel{false};
  const std::string doc = Document("A", 1 << 20, 'a');
  auto result = std::async(std::launch::async, [&] {
    const printers::CancelScope scope(&cancel);
    return SendDocument("COM5", doc);
  });
  // The document has started (the far end could read): once the pseudo-terminal is full the write
  // waits for it, however long.
  for (int i = 0; i < 60000 && !Readable(); ++i) std::this_thread::sleep_for(1ms);
  cancel = true;
  ASSERT_EQ(result.wait_for(60s), std::future_status::ready) << "the wait ended";
  EXPECT_EQ(result.get(), ECANCELED);
  EXPECT_TRUE(SameBytes(ReadAll([] { return true; }), doc));
}

// A socket that listens on 127.0.0.1 at a free port (in `addr`), with that receive buffer when one
// is given (before it listens, so that its connections take it); -1 when it cannot.
int ListenLocal(sockaddr_in& addr, int receiveBuffer = 0) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (server < 0) return -1;
  if (receiveBuffer > 0) setsockopt(server, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  addr = sockaddr_in{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(server, 4) != 0 ||
      getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(server);
    return -1;
  }
  return server;
}

// A network printer that stops reading in the middle of a document gets the rest of it on the
// same connection once it reads again; the next document waits for that.
TEST(TcpOutput, APrinterThatStopsReadingGetsTheRestOfItsDocument) {
  sockaddr_in addr{};
  const int server = ListenLocal(addr, 4096);
  ASSERT_GE(server, 0);
  char pattern[] = "/tmp/kbtcp.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  std::ofstream(dir / "printers.ini")
      << "[Settings]\nWriteTimeout=1\nStopLimit=1\n[Ports]\nCOM1=tcp:127.0.0.1:" << ntohs(addr.sin_port)
      << "\n";
  printers::SetConfigPath((dir / "printers.ini").string());
  const std::string doc = Document("A", 8 << 20, 'a');  // more than both ends' buffers
  EXPECT_EQ(SendDocument("COM1", doc), ETIMEDOUT);
  EXPECT_EQ(SendDocument("COM1", Document("B", 10, 'b')), EBUSY);
  const int client = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(client, 0);
  std::string received;
  char buf[65536];
  ssize_t n;
  while ((n = read(client, buf, sizeof buf)) > 0) received.append(buf, static_cast<size_t>(n));
  close(client);
  EXPECT_TRUE(SameBytes(received, doc));
  EXPECT_TRUE(printers::WaitPendingDocuments(60s));
  printers::SetConfigPath("");
  close(server);
  fs::remove_all(dir);
}

// A network printer that takes a document's bytes and stops before it closes (its paper is being
// changed) has the document in its hands: within the stop limit it is waited for as any stop (the
// observer hears the stop and its end) and the document counts as sent once it closes in order;
// past the limit the send fails with ETIME, the printer is busy while the connection waits in the
// background, and its orderly close there tells the document's scope that it was delivered. Then
// the next document goes as usual.
TEST(TcpOutput, APrinterThatTookTheBytesAndStopsBeforeItClosesIsWaitedForAsAStop) {
  sockaddr_in addr{};
  const int server = ListenLocal(addr);
  ASSERT_GE(server, 0);
  char pattern[] = "/tmp/kbtcp.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const auto configure = [&](int stopLimit) {
    std::ofstream(dir / "printers.ini") << "[Settings]\nWriteTimeout=1\nStopLimit=" << stopLimit
                                        << "\n[Ports]\nCOM1=tcp:127.0.0.1:" << ntohs(addr.sin_port) << "\n";
    printers::SetConfigPath((dir / "printers.ini").string());
  };
  std::mutex mutex;
  std::vector<std::string> heard;
  printers::SetStopObserver([&](const std::string& name, bool stopped, printers::StopKind) {
    std::lock_guard lock(mutex);
    heard.push_back(name + (stopped ? " stopped" : " back"));
  });
  const auto heardNow = [&] {
    std::lock_guard lock(mutex);
    return heard;
  };
  // The printer reads the next connection to its end and closes it in order.
  const auto readAndClose = [&](int client) {
    std::string received;
    char buf[4096];
    ssize_t n;
    while ((n = read(client, buf, sizeof buf)) > 0) received.append(buf, static_cast<size_t>(n));
    close(client);
    return received;
  };
  const std::string doc = Document("A", 100, 'a');
  {
    SCOPED_TRACE("a stop within the limit");
    configure(120);
    auto sent = std::async(std::launch::async, [&] { return SendDocument("COM1", doc); });
    const int client = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(client, 0);
    // It holds the document, unread, until the writer took it for a stop.
    const auto limit = std::chrono::steady_clock::now() + 120s;
    while (heardNow().empty() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(heardNow().empty()) << "the writer met a stop";
    EXPECT_EQ(sent.wait_for(0s), std::future_status::timeout) << "still waited for";
    EXPECT_EQ(readAndClose(client), doc);
    EXPECT_EQ(sent.get(), 0) << "sent once the printer closed in order";
    EXPECT_EQ(heardNow(), (std::vector<std::string>{"COM1 stopped", "COM1 back"}));
  }
  {
    SCOPED_TRACE("a stop past the limit");
    configure(1);
    heard.clear();
    std::atomic<int> delivered{-1};
    int code;
    {
      const printers::DeliveryScope scope(
          [&](printers::Outcome o) { delivered = o == printers::Outcome::Delivered ? 1 : 0; });
      code = SendDocument("COM1", doc);
    }
    EXPECT_EQ(code, ETIME);
    EXPECT_EQ(SendDocument("COM1", Document("B", 10, 'b')), EBUSY) << "the printer still holds the first";
    EXPECT_EQ(delivered, -1);
    const int client = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(client, 0);
    EXPECT_EQ(readAndClose(client), doc);
    EXPECT_TRUE(printers::WaitPendingDocuments(120s));
    EXPECT_EQ(delivered, 1) << "its close said it kept the document";
    EXPECT_EQ(heardNow(), (std::vector<std::string>{"COM1 stopped", "COM1 back"}));
    auto next = std::async(std::launch::async, [&] { return SendDocument("COM1", Document("C", 10, 'c')); });
    const int again = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(again, 0);
    EXPECT_EQ(readAndClose(again), Document("C", 10, 'c'));
    EXPECT_EQ(next.get(), 0);
  }
  printers::SetStopObserver(nullptr);
  printers::SetConfigPath("");
  close(server);
  fs::remove_all(dir);
}

// The other process of WritersOfOneDeviceNeverMixTheirDocuments (runs only as that child).
TEST(DeviceOutputChild, ChildWriter) {
  const char* count = std::getenv("KB_TEST_CHILD_WRITER");
  if (!count) GTEST_SKIP() << "runs as the child of WritersOfOneDeviceNeverMixTheirDocuments";
  for (int i = 0; i < std::atoi(count); ++i)
    ASSERT_EQ(SendDocument("COM5", Document("c" + std::to_string(i), 20000, 'c')), 0) << i;
}

}  // namespace
