#pragma once
// Command-line values of the simulators, read whole and checked against their range: a value
// that is not entirely a number of the range is refused with a message naming the option, so
// that a mistyped port or interval never runs as some other value.
//
//   int port = sim::WholeNumber("--port", argv[i], 0, 65535);   // throws sim::BadArgument
#include <cstddef>
#include <stdexcept>
#include <string>

namespace sim {

class BadArgument : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Decimal digits only (a leading '-' when `min` is negative), from `min` to `max`.
long WholeNumber(const std::string& option, const std::string& text, long min, long max);
// A TCP port, 0 (any free port) to 65535.
int Port(const std::string& option, const std::string& text);
// A decimal number with '.' as its separator (digits before and after it, an optional leading
// '-'), from `min` to `max`.
double DecimalNumber(const std::string& option, const std::string& text, double min, double max);
// A folder that exists and that this process may write into.
std::string WritableFolder(const std::string& option, const std::string& path);
// The text of a regular file of at most `maxBytes` bytes (a folder, a device, a FIFO or a larger
// file is refused without being read).
std::string RegularFileText(const std::string& option, const std::string& path, size_t maxBytes);

}  // namespace sim
