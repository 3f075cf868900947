#include "db/oracle/SqlLexer.h"

#include <array>
#include <cctype>
#include <cstdint>

#include "db/EDatabaseError.h"

namespace db::oracle {

namespace {

// Classes of bytes without a call into the C library: below 0x80 every locale classes a byte as
// ASCII does, and every byte from 0x80 up is part of a name. One table look-up a byte.
enum : uint8_t { kLetter = 1, kDigit = 2, kNameChar = 4, kAsciiBlank = 8, kLower = 16 };
constexpr std::array<uint8_t, 256> kByteClass = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    t[c] = static_cast<uint8_t>(
        (letter ? kLetter : 0) | (digit ? kDigit : 0) |
        (letter || digit || c == '_' || c == '$' || c == '#' || c >= 0x80 ? kNameChar : 0) |
        (c == ' ' || (c >= '\t' && c <= '\r') ? kAsciiBlank : 0) | (c >= 'a' && c <= 'z' ? kLower : 0));
  }
  return t;
}();
bool IsAsciiDigit(unsigned char c) {
  return kByteClass[c] & kDigit;
}
bool IsIdentStart(unsigned char c) {
  return (kByteClass[c] & kLetter) || c == '_' || c >= 0x80;
}
bool IsIdentChar(unsigned char c) {
  return kByteClass[c] & kNameChar;
}
// The end of the name characters from `i`; notes in `t` whether they hold a lower-case letter.
size_t ScanName(const std::string& s, size_t i, SqlSpan& t) {
  uint8_t seen = 0;
  for (; i < s.size(); ++i) {
    const uint8_t c = kByteClass[static_cast<unsigned char>(s[i])];
    if (!(c & kNameChar)) break;
    seen |= c;
  }
  t.lower = (seen & kLower) != 0;
  return i;
}
// Blanks: the ASCII ones, and a byte above 0x80 that the locale takes for one.
bool IsBlank(unsigned char c) {
  return (kByteClass[c] & kAsciiBlank) || (c >= 0x80 && std::isspace(c));
}

}  // namespace

std::string UpperAscii(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string QuoteText(const std::string& s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    out += c;
    if (c == quote) out += quote;
  }
  return out + quote;
}

SqlTokens TokenizeSql(const std::string& s) {
  SqlTokens out;
  TokenizeSql(s, out);
  return out;
}

void ScanSql(const std::string& s, std::vector<SqlSpan>& out, size_t& trailing) {
  out.clear();
  if (s.size() > UINT32_MAX) throw EDatabaseError("Statement too long to translate (over 4 GiB)");
  // About one token per five characters in the ERP's statements, one per two in lists built at run
  // time (IN lists, select lists): room for one per four. A denser list grows (and is copied) once;
  // room for the denser kind would put everything the translation allocates next beyond it, on
  // fresh pages.
  out.reserve(s.size() / 4 + 8);
  size_t i = 0, n = s.size();
  auto unterminated = [] { throw EDatabaseError("ORA-01756: quoted string not properly terminated"); };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (IsBlank(c)) {
      while (i < n && IsBlank(static_cast<unsigned char>(s[i]))) ++i;
      continue;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      size_t end = s.find('\n', i);
      i = end == std::string::npos ? n : end;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      if (end == std::string::npos) throw EDatabaseError("ORA-01742: comment not properly terminated");
      i = end + 2;
      continue;
    }
    SqlSpan& t = out.emplace_back();
    t.begin = static_cast<uint32_t>(i);
    if (c == '\'' || c == '"') {
      t.type = c == '\'' ? Tok::String : Tok::QuotedIdent;
      for (++i;; ++i) {
        if (i >= n) unterminated();
        if (s[i] == static_cast<char>(c)) {
          if (i + 1 < n && s[i + 1] == static_cast<char>(c)) {
            ++i;
            continue;
          }
          ++i;
          break;
        }
      }
    } else if (IsIdentStart(c)) {
      t.type = Tok::Ident;
      i = ScanName(s, i, t);
    } else if (IsAsciiDigit(c) ||
               (c == '.' && i + 1 < n && IsAsciiDigit(static_cast<unsigned char>(s[i + 1])))) {
      t.type = Tok::Number;
      while (i < n && IsAsciiDigit(static_cast<unsigned char>(s[i]))) ++i;
      if (i < n && s[i] == '.' && !(i + 1 < n && s[i + 1] == '.')) {
        ++i;
        while (i < n && IsAsciiDigit(static_cast<unsigned char>(s[i]))) ++i;
      }
      if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && IsAsciiDigit(static_cast<unsigned char>(s[j]))) {
          i = j;
          while (i < n && IsAsciiDigit(static_cast<unsigned char>(s[i]))) ++i;
        }
      }
    } else if (c == ':' && i + 1 < n && IsIdentChar(static_cast<unsigned char>(s[i + 1]))) {
      t.type = Tok::Bind;
      i = ScanName(s, i + 1, t);
    } else {
      t.type = Tok::Op;
      static const char* kTwo[] = {"||", "<=", ">=", "<>", "!=", "^=", ":=", "=>", "**", ".."};
      bool two = false;
      if (i + 1 < n)
        for (const char* op : kTwo)
          if (s[i] == op[0] && s[i + 1] == op[1]) two = true;
      i += two ? 2 : 1;
    }
    t.end = static_cast<uint32_t>(i);
  }
  trailing = out.empty() ? 0 : out.back().end;
}

void MakeToken(const std::string& s, const SqlSpan& span, size_t preBegin, SqlToken& t) {
  t.type = span.type;
  t.text.assign(s, span.begin, span.end - span.begin);
  t.pre.assign(s, preBegin, span.begin - preBegin);
  switch (span.type) {
    case Tok::String:
      t.upper.clear();
      break;
    case Tok::QuotedIdent: {  // the value between the quotes, doubled quotes single
      const char q = t.text[0];
      t.upper.clear();
      for (size_t k = 1; k + 1 < t.text.size(); ++k) {
        t.upper += t.text[k];
        if (t.text[k] == q) ++k;
      }
      break;
    }
    case Tok::Ident:
    case Tok::Bind:
      t.upper = t.text;
      for (char& c : t.upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      break;
    default:
      t.upper = t.text;
      break;
  }
}

void TokenizeSql(const std::string& s, SqlTokens& out) {
  std::vector<SqlSpan> spans;
  size_t trailing = 0;
  ScanSql(s, spans, trailing);
  out.tokens.clear();
  out.tokens.resize(spans.size());
  for (size_t k = 0; k < spans.size(); ++k) MakeToken(s, spans[k], k ? spans[k - 1].end : 0, out.tokens[k]);
  out.trailing.assign(s, trailing, std::string::npos);
}

}  // namespace db::oracle
