#include "RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "Arguments.h"

namespace sim {

namespace {

// What a file of that kind is, in words.
const char* Kind(mode_t mode) {
  if (S_ISLNK(mode)) return "is a symbolic link";
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISSOCK(mode)) return "is a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  return "is not a regular file";
}

[[noreturn]] void Refuse(const std::string& option, const std::string& path, const char* kind) {
  throw BadArgument((option.empty() ? "" : option + ": ") + "'" + path + "' " + kind +
                    ", not a regular file: nothing is recorded there");
}

}  // namespace

void CheckRecordPath(const std::string& path, const std::string& option) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    throw std::runtime_error("cannot record into '" + path + "': " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) Refuse(option, path, Kind(st.st_mode));
}

RecordFile::RecordFile(const std::string& path, Mode mode) {
  CheckRecordPath(path);
  // Without following a link, nor waiting for a FIFO's reader, should one take the name meanwhile.
  const int flags =
      O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (mode == Mode::kAppend ? O_APPEND : 0);
  fd_ = ::open(path.c_str(), flags, 0666);
  if (fd_ < 0) {
    if (errno == ELOOP) Refuse("", path, "is a symbolic link");
    throw std::runtime_error("cannot record into '" + path + "': " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    Refuse("", path, Kind(st.st_mode));
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  if (mode == Mode::kFromEmpty && ::ftruncate(fd_, 0) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    throw std::runtime_error("cannot record into '" + path + "': " + why);
  }
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool RecordFile::Write(const char* data, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace sim
