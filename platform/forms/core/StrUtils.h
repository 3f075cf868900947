#pragma once
// Text routines of the platform's run-time library, on UTF-8 strings. Positions are 1-based
// byte positions, as the system's code counts them (its texts are ASCII where it counts).
//
//   Pos("B", "ABC") == 2 (0 when absent); Copy("ABCDE", 2, 3) == "BCD" (clamped, never throws)
//   LeftStr, RightStr, StringOfChar('0', 5), QuotedStr("O'Brien") == "'O''Brien'"
//   StringReplace(s, from, to, rfReplaceAll | rfIgnoreCase)
//   AnsiUpperCase / AnsiLowerCase: every letter, accented ones too ("ação" -> "AÇÃO")
//   Format("Linha %d, Coluna %d", {3, 7}); %d %u %x %s %f %n %e %g %%, width, "-", ".prec",
//   "*" not supported. %f/%n/%e/%g use the settings' decimal separator (%n adds thousands).
//   A missing argument or a wrong type raises EConvertError ("Format '...' invalid or
//   incompatible with argument").
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

#include "forms/core/SysUtils.h"

namespace forms {

int Pos(const std::string& sub, const std::string& s);
std::string Copy(const std::string& s, int index, int count);
std::string LeftStr(const std::string& s, int count);
std::string RightStr(const std::string& s, int count);
std::string StringOfChar(char c, int count);
std::string QuotedStr(const std::string& s);

enum : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          unsigned flags);

// Plain ASCII texts are handled here; others by the Unicode module beside this library
// (libkb_unicode_case.so), loaded on the first such text.
std::string AnsiUpperCase(const std::string& s);
std::string AnsiLowerCase(const std::string& s);
bool AnsiSameText(const std::string& a, const std::string& b);
// The UTF-16 code of the text's first character (its first unit when it is beyond U+FFFF); 0 for "".
unsigned FirstCharCode(const std::string& s);

class FormatArg {
 public:
  FormatArg(int v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(long long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(double v) : v_(v) {}
  FormatArg(const char* v) : v_(std::string(v)) {}
  FormatArg(std::string v) : v_(std::move(v)) {}
  const std::variant<int64_t, double, std::string>& Value() const { return v_; }

 private:
  std::variant<int64_t, double, std::string> v_;
};

std::string Format(const std::string& format, std::initializer_list<FormatArg> args,
                   const TFormatSettings& fs = FormatSettings());

}  // namespace forms
