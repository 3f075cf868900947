#pragma once
// The files a simulator records into (the requests an endpoint took, the bytes a printer read)
// follow the rule of the system's own output files: a path that names anything but a regular
// file or nothing (a symbolic link, a FIFO, a device, a socket, a folder) is refused by name
// before anything is opened there, and a link is never followed. So a record never writes
// through a link, waits on a FIFO or lands on a device.
#include <cstddef>
#include <string>

namespace sim {

// sim::BadArgument naming the path and what it is (after the option, when given), unless it is
// missing or a regular file.
void CheckRecordPath(const std::string& path, const std::string& option = "");

class RecordFile {
 public:
  enum class Mode { kAppend, kFromEmpty };
  // Opens the file at path for writing, made (0666 less the umask) when missing: appended to, or
  // emptied first. BadArgument for a path refused by the rule above, std::runtime_error naming
  // the path when it cannot be opened.
  explicit RecordFile(const std::string& path, Mode mode = Mode::kAppend);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Writes the bytes whole; false when they could not all be written.
  bool Write(const char* data, size_t size);
  bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }

 private:
  int fd_ = -1;
};

}  // namespace sim
