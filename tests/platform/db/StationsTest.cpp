// Stations as processes on one database file: each one a run of this program (the test
// DatabaseStation.DISABLED_Station) with a session of its own, driven one command a line on its
// standard input and answering one line each. Stations start, open further sessions, end
// normally and are killed while the others go on, as a plant's stations do.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db/Session.h"

extern char** environ;

namespace {

constexpr int kBoundMs = 60000;  // generous: a loaded machine answers long before

// The station's side: "READY" once its session is open, then one answer a command.
//   WRITE n    inserts n into T (a unit of its own)
//   SECOND     opens a second session on the file, reads through it and closes it
//   READ       the values of T in order, blank-separated
//   HOLD n     opens a transaction that inserts n and keeps the write lock until COMMIT
//   COMMIT     commits it
//   UNIT n     inserts n in a unit that takes the write lock first (as the weighing's)
//   LOOP n ms  n units one after the other, each holding the write lock ms milliseconds
//   BUSY ms    the session's busy time-out
//   EXIT       closes the session and ends normally
TEST(DatabaseStation, DISABLED_Station) {
  const char* path = std::getenv("KB_STATION_DB");
  if (!path) GTEST_SKIP();
  auto session = db::Session::Open(path);
  const auto answer = [](const std::string& text) { std::cout << "R " << text << std::endl; };
  answer("READY");
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    try {
      if (command == "WRITE") {
        long n = 0;
        words >> n;
        session->Execute("INSERT INTO T (ID) VALUES (" + std::to_string(n) + ")");
        answer("OK");
      } else if (command == "SECOND") {
        auto second = db::Session::Open(path);
        auto st = second->Prepare("SELECT COUNT(*) FROM T");
        st->Step();
        st.reset();
        second.reset();
        answer("OK");
      } else if (command == "READ") {
        auto st = session->Prepare("SELECT ID FROM T ORDER BY ID");
        std::string values;
        while (st->Step()) values += (values.empty() ? "" : " ") + st->Column(0).AsString();
        answer(values);
      } else if (command == "HOLD") {
        long n = 0;
        words >> n;
        session->StartTransaction();
        session->Execute("INSERT INTO T (ID) VALUES (" + std::to_string(n) + ")");
        answer("OK");
      } else if (command == "COMMIT") {
        session->Commit();
        answer("OK");
      } else if (command == "UNIT") {
        long n = 0;
        words >> n;
        session->Atomically(
            [&] { session->Execute("INSERT INTO T (ID) VALUES (" + std::to_string(n) + ")"); });
        answer("OK");
      } else if (command == "LOOP") {
        int n = 0, ms = 0;
        words >> n >> ms;
        for (int i = 0; i < n; ++i)
          session->Atomically([&] {
            session->Execute("INSERT INTO T (ID) VALUES (" + std::to_string(1000 + i) + ")");
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
          });
        answer("OK");
      } else if (command == "BUSY") {
        int ms = 0;
        words >> ms;
        session->SetBusyTimeout(ms);
        answer("OK");
      } else if (command == "EXIT") {
        session.reset();
        answer("BYE");
        return;
      } else {
        answer("? " + line);
      }
    } catch (const std::exception& e) {
      answer(std::string("ERROR ") + e.what());
    }
  }
}

// The test's side of one station process.
class Station {
 public:
  explicit Station(const std::string& database) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "KB_STATION_DB=", 14) != 0) env.emplace_back(*e);
    env.push_back("KB_STATION_DB=" + database);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string all = "--gtest_also_run_disabled_tests";
    std::string filter = "--gtest_filter=DatabaseStation.DISABLED_Station";
    char* argv[] = {self.data(), all.data(), filter.data(), nullptr};
    if (posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    started = pid_ > 0 && Answer() == "READY";
  }
  ~Station() {
    if (pid_ > 0 && !ended_) {
      Command("EXIT");
      Wait();
    }
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
  }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Sends a command and waits for its answer ("" when the station died).
  std::string Command(const std::string& line) {
    Send(line);
    return Answer();
  }
  // Sends a command whose answer Answer() reads later.
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    // A station that died reads nothing: its answer comes back empty.
    [[maybe_unused]] const ssize_t n = write(to_, text.data(), text.size());
  }
  // Ends the station normally and waits for the process.
  bool Exit() { return Command("EXIT") == "BYE" && Wait() == 0; }
  // kill -9, as a station that crashes or is switched off.
  void Kill() {
    if (pid_ > 0 && !ended_) ::kill(pid_, SIGKILL);
    Wait();
  }
  pid_t Pid() const { return pid_; }

  bool started = false;

  // The next answer ("" when none came within the bound).
  std::string Answer() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    for (;;) {
      const size_t at = pending_.find('\n');
      if (at != std::string::npos) {
        std::string line = pending_.substr(0, at);
        pending_.erase(0, at + 1);
        if (line.rfind("R ", 0) == 0) return line.substr(2);
        continue;  // the test framework's own lines
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char block[4096];
      const ssize_t n = read(from_, block, sizeof block);
      if (n <= 0) return {};
      pending_.append(block, static_cast<size_t>(n));
    }
  }

 private:
  int Wait() {
    if (pid_ <= 0 || ended_) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool ended_ = false;
  std::string pending_;
};

// The POSIX locks a process holds on a file, as the kernel lists them.
int LocksOf(pid_t pid, const std::string& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return 0;
  // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128": the pid, then major:minor:inode.
  std::ifstream locks("/proc/locks");
  int count = 0;
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, kind, advisory, mode, device;
    long owner = 0;
    words >> number >> kind;
    if (kind != "POSIX" && kind != "OFDLCK") continue;
    words >> advisory >> mode >> owner >> device;
    const size_t colon = device.rfind(':');
    if (owner == pid && colon != std::string::npos &&
        std::strtoull(device.c_str() + colon + 1, nullptr, 10) == st.st_ino)
      ++count;
  }
  return count;
}

class Stations : public ::testing::Test {
 protected:
  void SetUp() override {
    char model[] = "/tmp/kb-stations-XXXXXX";
    ASSERT_NE(mkdtemp(model), nullptr);
    folder_ = model;
    database_ = folder_ + "/erp.db";
    auto s = db::Session::Open(database_);
    s->ExecuteRaw("CREATE TABLE T (ID INTEGER)");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // What a station that starts now reads, and whether the file is whole.
  std::string ReadByNewStation() {
    Station reader(database_);
    EXPECT_TRUE(reader.started);
    return reader.Command("READ");
  }
  // Another station starts, commits `n` and ends normally.
  void OtherStationWritesAndEnds(int n) {
    Station b(database_);
    ASSERT_TRUE(b.started);
    EXPECT_EQ(b.Command("WRITE " + std::to_string(n)), "OK");
    EXPECT_TRUE(b.Exit());
  }
  std::string IntegrityCheck() {
    auto s = db::Session::Open(database_);
    auto st = s->Prepare("PRAGMA integrity_check");
    return st->Step() ? st->Column(0).AsString() : std::string();
  }

  std::string folder_, database_;
};

// A station that opens and closes a second session (the integration client's, the login's trial
// connection) keeps its locks: the station that ends next does not take itself for the last one
// (no checkpoint and no -wal deleted under the first), and every commit of both is read by a
// third station, while the first goes on and after it ends.
TEST_F(Stations, ASecondSessionKeepsTheStationsLocksWhileOthersEnd) {
  Station a(database_);
  ASSERT_TRUE(a.started);
  EXPECT_EQ(a.Command("WRITE 1"), "OK");
  const int locks = LocksOf(a.Pid(), database_ + "-shm");
  EXPECT_GT(locks, 0) << "an open station holds the shared-memory file's lock";
  EXPECT_EQ(a.Command("SECOND"), "OK");
  // The station keeps every lock it held: a descriptor of the file closed in its process would
  // drop them all.
  EXPECT_GE(LocksOf(a.Pid(), database_ + "-shm"), locks) << "the second session took the station's locks";
  OtherStationWritesAndEnds(2);
  EXPECT_TRUE(std::filesystem::exists(database_ + "-wal")) << "the -wal went while a station has it open";
  EXPECT_EQ(a.Command("WRITE 3"), "OK");
  EXPECT_EQ(a.Command("WRITE 4"), "OK");
  EXPECT_EQ(ReadByNewStation(), "1 2 3 4");
  OtherStationWritesAndEnds(5);
  EXPECT_EQ(a.Command("WRITE 6"), "OK");
  EXPECT_EQ(a.Command("READ"), "1 2 3 4 5 6");
  EXPECT_TRUE(a.Exit());
  EXPECT_EQ(ReadByNewStation(), "1 2 3 4 5 6");
  EXPECT_EQ(IntegrityCheck(), "ok");
}

// The same with the first station killed after its commits: what it committed stays.
TEST_F(Stations, AStationKilledAfterASecondSessionKeepsItsCommits) {
  Station a(database_);
  ASSERT_TRUE(a.started);
  EXPECT_EQ(a.Command("WRITE 1"), "OK");
  EXPECT_EQ(a.Command("SECOND"), "OK");
  OtherStationWritesAndEnds(2);
  EXPECT_EQ(a.Command("WRITE 3"), "OK");
  EXPECT_EQ(a.Command("SECOND"), "OK");
  EXPECT_EQ(a.Command("WRITE 4"), "OK");
  a.Kill();
  EXPECT_EQ(ReadByNewStation(), "1 2 3 4");
  EXPECT_EQ(IntegrityCheck(), "ok");
}

}  // namespace

namespace {

// Two stations writing unit after unit while a third has opened and closed a second session and
// a fourth has ended: the file stays whole (stations that took themselves for its only users
// would each checkpoint their own -wal into it, pages of two histories mixed).
TEST_F(Stations, StationsWritingTogetherAfterOthersComeAndGoLeaveTheFileWhole) {
  Station a(database_), c(database_);
  ASSERT_TRUE(a.started && c.started);
  EXPECT_EQ(a.Command("SECOND"), "OK");
  OtherStationWritesAndEnds(1);
  a.Send("LOOP 300 0");
  c.Send("LOOP 300 0");
  EXPECT_EQ(a.Answer(), "OK");
  EXPECT_EQ(c.Answer(), "OK");
  EXPECT_EQ(IntegrityCheck(), "ok");
  auto s = db::Session::Open(database_);
  auto st = s->Prepare("SELECT COUNT(*) FROM T");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsInteger(), 601);
}

// A station that writes unit after unit without a pause does not keep another out: the other's
// write (a unit, or a statement on its own) waits its turn and goes in between two of the
// first's units, within its busy time-out, though the first keeps writing for longer than that.
TEST_F(Stations, AWriterTakesItsTurnWhileAnotherWritesUnitAfterUnit) {
  for (const char* write : {"UNIT", "WRITE"}) {
    SCOPED_TRACE(write);
    Station a(database_), b(database_);
    ASSERT_TRUE(a.started && b.started);
    EXPECT_EQ(b.Command("BUSY 800"), "OK");
    a.Send("LOOP 60 20");  // more than a second
    auto reader = db::Session::Open(database_);
    const auto count = [&](const char* where) {
      auto st = reader->Prepare(std::string("SELECT COUNT(*) FROM T WHERE ") + where);
      st->Step();
      return st->Column(0).AsInteger();
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (count("ID >= 1000") < 3 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(b.Command(std::string(write) + " 7"), "OK");
    EXPECT_EQ(a.Answer(), "OK");
    // In between: the first station's units went on after it.
    EXPECT_GT(count("ID >= 1000 AND rowid > (SELECT rowid FROM T WHERE ID = 7)"), 0);
    EXPECT_EQ(count("ID >= 1000"), 60);
    reader->Execute("DELETE FROM T");
  }
}

}  // namespace
