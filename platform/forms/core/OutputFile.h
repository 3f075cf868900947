#pragma once
// Output files named by an operator or a caller (a remittance, a barcode image, printed pages).
// One rule for all of them: a missing path or a regular file is written whole or not at all (a new
// file beside it takes the bytes and then takes the name); anything else that stands at the path
// (a symbolic link, a pipe, a device, a socket, a folder) is refused by name before anything is
// made, so that an output never replaces, follows or blocks on what the path names.
#include <string>

namespace forms {

// Refuses the path (forms::Exception naming it and what it is) unless it is missing or names a
// regular file itself. Run it before the work whose result goes there.
void CheckOutputFile(const std::string& path);

// Writes bytes as the whole content of the file at path, under the rule above (checked again
// when the new file takes the name). A new file gets mode, less the process's umask; a file
// replaced gets the same mode, not the old file's.
void WriteOutputFile(const std::string& path, const std::string& bytes, unsigned mode = 0666);

}  // namespace forms
