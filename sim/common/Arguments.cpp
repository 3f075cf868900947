#include "Arguments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

bool Digits(const std::string& s, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

}  // namespace

long WholeNumber(const std::string& option, const std::string& text, long min, long max) {
  const size_t start = !text.empty() && text[0] == '-' && min < 0 ? 1 : 0;
  const std::string range = " from " + std::to_string(min) + " to " + std::to_string(max);
  const std::string refused = option + ": " + Quoted(text) + " is not a whole number" + range;
  if (!Digits(text, start, text.size())) throw BadArgument(refused);
  errno = 0;
  const long n = std::strtol(text.c_str(), nullptr, 10);
  if (errno == ERANGE || n < min || n > max) throw BadArgument(refused);
  return n;
}

int Port(const std::string& option, const std::string& text) {
  return static_cast<int>(WholeNumber(option, text, 0, 65535));
}

double DecimalNumber(const std::string& option, const std::string& text, double min, double max) {
  const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  const size_t point = text.find('.');
  const bool shaped = point == std::string::npos
                          ? Digits(text, start, text.size())
                          : Digits(text, start, point) && Digits(text, point + 1, text.size());
  char bounds[80];
  std::snprintf(bounds, sizeof bounds, " from %g to %g", min, max);
  const std::string refused = option + ": " + Quoted(text) + " is not a number" + bounds;
  if (!shaped) throw BadArgument(refused);
  const double v = std::strtod(text.c_str(), nullptr);
  if (!(v >= min && v <= max)) throw BadArgument(refused);
  return v;
}

std::string WritableFolder(const std::string& option, const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0)
    throw BadArgument(option + ": " + Quoted(path) + " does not exist");
  if (!S_ISDIR(st.st_mode)) throw BadArgument(option + ": " + Quoted(path) + " is not a folder");
  if (::access(path.c_str(), W_OK | X_OK) != 0)
    throw BadArgument(option + ": cannot write into " + Quoted(path) + ": " + std::strerror(errno));
  return path;
}

std::string RegularFileText(const std::string& option, const std::string& path, size_t maxBytes) {
  // Opened without waiting: a FIFO would hold the open until a writer came.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw BadArgument(option + ": cannot read " + Quoted(path) + ": " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw BadArgument(option + ": " + Quoted(path) + " is not a regular file");
  const std::string tooLarge =
      option + ": " + Quoted(path) + " is larger than " + std::to_string(maxBytes) + " bytes";
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) throw BadArgument(tooLarge);
  // Read to its end with the bound kept, as the file may grow while it is read.
  std::string text(maxBytes + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw BadArgument(option + ": cannot read " + Quoted(path) + ": " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > maxBytes) throw BadArgument(tooLarge);
  text.resize(got);
  return text;
}

}  // namespace sim
