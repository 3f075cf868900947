#include "forms/core/StrUtils.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "forms/core/Folders.h"

namespace forms {

int Pos(const std::string& sub, const std::string& s) {
  if (sub.empty()) return 0;
  const size_t i = s.find(sub);
  return i == std::string::npos ? 0 : static_cast<int>(i) + 1;
}

std::string Copy(const std::string& s, int index, int count) {
  if (index < 1) index = 1;
  if (count <= 0 || static_cast<size_t>(index) > s.size()) return std::string();
  return s.substr(static_cast<size_t>(index) - 1, static_cast<size_t>(count));
}

std::string LeftStr(const std::string& s, int count) {
  return count <= 0 ? std::string() : s.substr(0, static_cast<size_t>(count));
}

std::string RightStr(const std::string& s, int count) {
  if (count <= 0) return std::string();
  const size_t n = std::min(s.size(), static_cast<size_t>(count));
  return s.substr(s.size() - n);
}

std::string StringOfChar(char c, int count) {
  return count <= 0 ? std::string() : std::string(static_cast<size_t>(count), c);
}

std::string QuotedStr(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out + "'";
}

std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          unsigned flags) {
  if (from.empty()) return s;
  const std::string hay = (flags & rfIgnoreCase) ? UpperCase(s) : s;
  const std::string needle = (flags & rfIgnoreCase) ? UpperCase(from) : from;
  std::string out;
  size_t at = 0;
  while (true) {
    const size_t i = hay.find(needle, at);
    if (i == std::string::npos) break;
    out += s.substr(at, i - at) + to;
    at = i + from.size();
    if (!(flags & rfReplaceAll)) break;
  }
  return out + s.substr(at);
}

namespace {

bool IsAscii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The Unicode module's entries (unicode/UnicodeCase.cpp), loaded once from this library's folder.
struct UnicodeModule {
  void (*upper)(const std::string*, std::string*) = nullptr;
  void (*lower)(const std::string*, std::string*) = nullptr;
  int (*sameText)(const std::string*, const std::string*) = nullptr;
  unsigned (*firstUnit)(const std::string*) = nullptr;
};

const UnicodeModule& Unicode() {
  static UnicodeModule m;
  static std::once_flag once;
  std::call_once(once, [] {
    void* h = OpenModuleBeside(reinterpret_cast<const void*>(&AnsiUpperCase), "libkb_unicode_case.so");
    if (!h) return;
    m.upper = reinterpret_cast<void (*)(const std::string*, std::string*)>(dlsym(h, "kb_unicode_upper"));
    m.lower = reinterpret_cast<void (*)(const std::string*, std::string*)>(dlsym(h, "kb_unicode_lower"));
    m.sameText =
        reinterpret_cast<int (*)(const std::string*, const std::string*)>(dlsym(h, "kb_unicode_same_text"));
    m.firstUnit = reinterpret_cast<unsigned (*)(const std::string*)>(dlsym(h, "kb_unicode_first_unit"));
  });
  if (!m.upper || !m.lower || !m.sameText || !m.firstUnit)
    throw std::runtime_error("The Unicode module libkb_unicode_case.so could not be loaded");
  return m;
}

}  // namespace

std::string AnsiUpperCase(const std::string& s) {
  if (IsAscii(s)) {
    std::string out = s;
    for (char& c : out) c = UpperAscii(c);
    return out;
  }
  std::string out;
  Unicode().upper(&s, &out);
  return out;
}

std::string AnsiLowerCase(const std::string& s) {
  if (IsAscii(s)) {
    std::string out = s;
    for (char& c : out) c = LowerAscii(c);
    return out;
  }
  std::string out;
  Unicode().lower(&s, &out);
  return out;
}

bool AnsiSameText(const std::string& a, const std::string& b) {
  // Only two ASCII texts compare here: a non-ASCII letter may fold onto an ASCII one (the Kelvin sign).
  if (IsAscii(a) && IsAscii(b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
  }
  return Unicode().sameText(&a, &b) != 0;
}

unsigned FirstCharCode(const std::string& s) {
  if (s.empty()) return 0;
  if (static_cast<unsigned char>(s[0]) < 0x80) return static_cast<unsigned char>(s[0]);
  return Unicode().firstUnit(&s);
}

namespace {

[[noreturn]] void Invalid(const std::string& format) {
  throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
}

std::string Thousands(const std::string& digits, char sep) {
  // digits: optional '-' then the integer digits
  size_t start = (!digits.empty() && digits[0] == '-') ? 1 : 0;
  std::string out = digits.substr(0, start);
  const size_t n = digits.size() - start;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[start + i]);
    const size_t left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out.push_back(sep);
  }
  return out;
}

}  // namespace

std::string Format(const std::string& format, std::initializer_list<FormatArg> args,
                   const TFormatSettings& fs) {
  std::vector<FormatArg> list(args);
  size_t next = 0;
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (++i >= format.size()) Invalid(format);
    if (format[i] == '%') {
      out.push_back('%');
      continue;
    }
    bool left = false;
    if (format[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9')
      width = width * 10 + (format[i++] - '0');
    int prec = -1;
    if (i < format.size() && format[i] == '.') {
      prec = 0;
      ++i;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        prec = prec * 10 + (format[i++] - '0');
    }
    if (i >= format.size() || next >= list.size()) Invalid(format);
    const char conv = static_cast<char>(format[i] | 0x20);
    const auto& v = list[next++].Value();
    std::string piece;
    char buf[512];
    switch (conv) {
      case 'd':
      case 'u': {
        if (!std::holds_alternative<int64_t>(v)) Invalid(format);
        int64_t x = std::get<int64_t>(v);
        std::string digits = std::to_string(x < 0 ? -x : x);
        if (prec > 0 && static_cast<int>(digits.size()) < prec)
          digits.insert(0, static_cast<size_t>(prec) - digits.size(), '0');
        piece = (x < 0 ? "-" : "") + digits;
        break;
      }
      case 'x': {
        if (!std::holds_alternative<int64_t>(v)) Invalid(format);
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(std::get<int64_t>(v)));
        piece = buf;
        if (prec > 0 && static_cast<int>(piece.size()) < prec)
          piece.insert(0, static_cast<size_t>(prec) - piece.size(), '0');
        break;
      }
      case 's':
        if (!std::holds_alternative<std::string>(v)) Invalid(format);
        piece = std::get<std::string>(v);
        if (prec >= 0 && static_cast<int>(piece.size()) > prec) piece.resize(static_cast<size_t>(prec));
        break;
      case 'f':
      case 'n':
      case 'e':
      case 'g': {
        double x;
        if (std::holds_alternative<double>(v))
          x = std::get<double>(v);
        else
          Invalid(format);
        if (conv == 'g') {
          piece = FloatToStr(x, fs);
          break;
        }
        const int p = prec < 0 ? 2 : prec;
        std::snprintf(buf, sizeof buf, conv == 'e' ? "%.*E" : "%.*f", p, x);
        piece = buf;
        const size_t dot = piece.find('.');
        if (dot != std::string::npos) piece[dot] = fs.DecimalSeparator;
        if (conv == 'n') {
          const size_t end = dot == std::string::npos ? piece.size() : dot;
          piece = Thousands(piece.substr(0, end), fs.ThousandSeparator) + piece.substr(end);
        }
        break;
      }
      default:
        Invalid(format);
    }
    if (static_cast<int>(piece.size()) < width) {
      const std::string pad(static_cast<size_t>(width) - piece.size(), ' ');
      piece = left ? piece + pad : pad + piece;
    }
    out += piece;
  }
  return out;
}

}  // namespace forms
