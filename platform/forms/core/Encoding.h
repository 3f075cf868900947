#pragma once
// Windows-1252, the code page of the files, devices and printers the system talks to.
//   ToWin1252(utf8)      UTF-8 text to Windows-1252 bytes; a character the code page lacks
//                        becomes '?', invalid UTF-8 bytes too.
//   FromWin1252(bytes)   Windows-1252 bytes to UTF-8 (the five unassigned bytes map to
//                        U+0081 and the like, as Windows does).
#include <string>

namespace forms {

std::string ToWin1252(const std::string& utf8);
std::string FromWin1252(const std::string& bytes);

}  // namespace forms
