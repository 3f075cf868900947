#pragma once
// Texts written into SQL statements.
#include <string>

namespace base {

// The text between quotes, every quote inside doubled: a string literal with '\'', a quoted
// identifier with '"'.
std::string QuotedStr(const std::string& text, char quote = '\'');

}  // namespace base
