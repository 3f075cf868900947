#include "forms/core/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "forms/core/Exception.h"

namespace forms {

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
  throw Exception("Não foi possível gravar o arquivo " + path + ": " + why);
}

// What stands at the path: empty when it is missing or a regular file, else its kind in words.
std::string Impedimento(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    Fail(path, std::strerror(errno));
  }
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISLNK(st.st_mode)) return "é um link simbólico";
  if (S_ISDIR(st.st_mode)) return "é uma pasta";
  if (S_ISFIFO(st.st_mode)) return "é um pipe (FIFO)";
  if (S_ISSOCK(st.st_mode)) return "é um socket";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "é um dispositivo";
  return "não é um arquivo comum";
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file of its own beside the path, created exclusively (never through a link).
int NewFileBeside(const std::string& path, unsigned mode, std::string& temp) {
  std::random_device rd;
  char suffix[32];
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
    temp = path + suffix;
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd >= 0) return fd;
    if (errno != EEXIST) Fail(path, std::strerror(errno));
  }
  Fail(path, "não foi possível criar um arquivo novo na pasta");
}

}  // namespace

void CheckOutputFile(const std::string& path) {
  if (path.empty()) throw Exception("Informe o arquivo de saída");
  const std::string kind = Impedimento(path);
  if (!kind.empty()) Fail(path, kind);
}

void WriteOutputFile(const std::string& path, const std::string& bytes, unsigned mode) {
  CheckOutputFile(path);
  std::string temp;
  int fd = NewFileBeside(path, mode, temp);
  auto falha = [&](const std::string& why) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    Fail(path, why);
  };
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) falha(std::strerror(n < 0 ? errno : EIO));
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) falha(std::strerror(errno));
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) falha(std::strerror(errno));

  // The name is taken only by what the rule allows: a missing path is never replaced by a file
  // made there meanwhile unless that is a regular file too.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string kind = Impedimento(path);
    if (!kind.empty()) falha(kind);
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists) {
      if (::rename(temp.c_str(), path.c_str()) != 0) falha(std::strerror(errno));
    } else if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) continue;  // made meanwhile: judged again
      if (errno != EINVAL && errno != ENOSYS) falha(std::strerror(errno));
      // A file system without the exclusive rename: a hard link takes the name only when free.
      if (::link(temp.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) continue;
        falha(std::strerror(errno));
      }
      ::unlink(temp.c_str());
    }
    const int dir = ::open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return;
  }
  falha("o arquivo mudou enquanto era gravado");
}

}  // namespace forms
