#pragma once
// Windows-1252, the code page of the printers and devices the system talks to.
#include <string>

namespace printers {

// UTF-8 to Windows-1252; a character the code page lacks (or a malformed sequence) becomes '?'.
std::string ToWindows1252(const std::string& utf8);
// Windows-1252 to UTF-8 (the five unassigned bytes map to U+FFFD).
std::string FromWindows1252(const std::string& bytes);

}  // namespace printers
