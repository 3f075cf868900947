#pragma once
// Whole processes as benchmark passes: started and waited for, standard input and error on
// /dev/null, standard output kept or dropped. In the counting run (Ratios.h) each child runs
// under callgrind itself and its instructions count for the pass: all of them, or with
// `collected_by_child` only those the child collects between its CALLGRIND_TOGGLE_COLLECT pairs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Ratios.h"

extern char** environ;

namespace kbbench {

// A program (or library) of the build: the benchmarks and what they start share its bin/ folder.
inline std::string BuildProgram(const std::string& name) {
  std::error_code ec;
  return (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / name).string();
}

// Runs the program to its end; false when it could not start or failed.
inline bool RunProcess(std::vector<std::string> args, std::string* out = nullptr,
                       bool collected_by_child = false) {
  const bool counting = Counter::Get().Active();
  std::string counts;
  if (counting) {
    static int children = 0;
    counts = CallgrindFolder() + "/child." + std::to_string(getpid()) + "." + std::to_string(++children);
    std::vector<std::string> tool = {"valgrind", "--tool=callgrind", "-q", "--callgrind-out-file=" + counts};
    if (collected_by_child) tool.push_back("--collect-atstart=no");
    args.insert(args.begin(), tool.begin(), tool.end());
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipe_fds[2] = {-1, -1};
  if (out && pipe(pipe_fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (out) {
    close(pipe_fds[1]);
    out->clear();
    char buffer[4096];
    ssize_t n = 0;
    while (rc == 0 && (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
      out->append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
  }
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  if (counting) {
    const double total = CallgrindTotal(counts);
    if (total >= 0) Counter::Get().AddExternal(total);
    std::error_code ec;
    std::filesystem::remove(counts, ec);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kbbench
