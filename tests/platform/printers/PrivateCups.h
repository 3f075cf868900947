#pragma once
// A private print server for a test: cupsd with its configuration, spool and logs in the test's
// folder, listening on a local socket there, with raw queues whose socket:// devices lead to the
// test's listeners, each with the error policy given (cupsd's default when none). The socket
// backend it runs is a small script of its own in that folder, which fails the jobs of a queue
// while the test says so (Falha), as a printer that is off makes the real backend fail; Retoma
// starts a queue that stopped again.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct Queue {
  std::string name;
  int port;
  std::string errorPolicy = "";  // abort-job, stop-printer, retry-job, retry-current-job
};

class PrivateCups {
 public:
  PrivateCups(const std::filesystem::path& dir, const std::vector<Queue>& queues,
              const std::string& defaultQueue = "")
      : dir_(dir) {
    namespace fs = std::filesystem;
    for (const char* sub : {"root", "spool", "cache", "state", "log", "tmp", "bin/backend"})
      fs::create_directories(dir_ / sub);
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::create_symlink("/usr/lib/cups/daemon", dir_ / "bin/daemon");
    Write(dir_ / "bin/backend/socket",
          "#!/bin/bash\n"
          "# Sends the job to the host and port of DEVICE_URI.\n"
          "if [ $# -eq 0 ]; then echo 'network socket \"Unknown\" \"Test socket\"'; exit 0; fi\n"
          "if [ -e \"" +
              (dir_ / "falha-").string() +
              "$PRINTER\" ]; then echo 'ERROR: printer off' >&2; exit 1; fi\n"
              "hp=${DEVICE_URI#socket://}; host=${hp%%:*}; port=${hp##*:}; port=${port%%/*}\n"
              "if [ $# -ge 6 ]; then exec 3<\"$6\"; else exec 3<&0; fi\n"
              "cat <&3 > /dev/tcp/$host/$port || exit 1\n");
    chmod((dir_ / "bin/backend/socket").c_str(), 0700);
    socket_ = (dir_ / "cups.sock").string();
    Write(dir_ / "root/cupsd.conf", "Listen " + socket_ +
                                        "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                        "</Policy>\n");
    const std::string d = dir_.string();
    Write(dir_ / "root/cups-files.conf", "ServerRoot " + d + "/root\nServerBin " + d + "/bin\nRequestRoot " +
                                             d + "/spool\nCacheDir " + d + "/cache\nStateDir " + d +
                                             "/state\nTempDir " + d + "/tmp\nErrorLog " + d +
                                             "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " +
                                             d + "/log/page_log\nFileDevice No\n");
    std::string printers;
    for (const auto& q : queues)
      printers += std::string(q.name == defaultQueue ? "<DefaultPrinter " : "<Printer ") + q.name +
                  ">\nDeviceURI socket://127.0.0.1:" + std::to_string(q.port) +
                  (q.errorPolicy.empty() ? "" : "\nErrorPolicy " + q.errorPolicy) +
                  "\nState Idle\nAccepting Yes\nShared No\n</" +
                  (q.name == defaultQueue ? "DefaultPrinter" : "Printer") + ">\n";
    Write(dir_ / "root/printers.conf", printers);
    const std::string conf = d + "/root/cupsd.conf", files = d + "/root/cups-files.conf";
    const pid_t test = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // A test process killed before its destructor ran takes its print server with it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != test) _exit(127);
      execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 1500 && !Reachable(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~PrivateCups() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Socket() const { return socket_; }
  // The backend fails every job of the queue (its printer is off), or sends them again.
  void Falha(const std::string& queue, bool falha) const {
    const std::filesystem::path marca = dir_ / ("falha-" + queue);
    if (falha)
      Write(marca, "");
    else
      std::filesystem::remove(marca);
  }
  // Starts the queue again (as its operator does once its printer is back); true once it did.
  bool Retoma(const std::string& queue) const { return Run("cupsenable", {queue}); }
  // Cancels every job of the queue (as its operator does); true once it did.
  bool CancelaTrabalhos(const std::string& queue) const { return Run("cancel", {"-a", queue}); }
  bool Reachable() const {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socket_.copy(addr.sun_path, sizeof addr.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
  }

  // One of the print server's commands, on this server; true when it succeeded.
  bool Run(const char* command, const std::vector<std::string>& args) const {
    std::vector<std::string> words{command, "-h", socket_};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      execvp(command, argv.data());
      _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  static void Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

 private:
  std::filesystem::path dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace testsupport
