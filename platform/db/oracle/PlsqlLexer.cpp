#include "db/oracle/PlsqlLexer.h"

#include <cctype>

#include "db/EDatabaseError.h"

namespace db::plsql {

namespace {

bool IdentStart(unsigned char c) {
  return std::isalpha(c) || c >= 0x80;
}
bool IdentChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

std::string Upper(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

[[noreturn]] void Fail(int line, int col, const std::string& what) {
  throw EDatabaseError("ORA-06550: line " + std::to_string(line) + ", column " + std::to_string(col) + ":\n" +
                       what);
}

}  // namespace

std::vector<Token> Tokenize(const std::string& s) {
  std::vector<Token> out;
  size_t i = 0, n = s.size();
  int line = 1;
  size_t lineStart = 0;
  auto advanceTo = [&](size_t to) {
    for (; i < to && i < n; ++i)
      if (s[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
  };
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      advanceTo(i + 1);
      continue;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      size_t e = s.find('\n', i);
      advanceTo(e == std::string::npos ? n : e);
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t e = s.find("*/", i + 2);
      if (e == std::string::npos)
        Fail(line, static_cast<int>(i - lineStart + 1), "PLS-00110: unterminated comment");
      advanceTo(e + 2);
      continue;
    }
    Token t;
    t.pos = i;
    t.line = line;
    t.col = static_cast<int>(i - lineStart + 1);
    if (c == '\'') {
      std::string value;
      size_t j = i + 1;
      for (;;) {
        if (j >= n)
          Fail(t.line, t.col, "PLS-00103: Encountered the symbol \"end-of-file\" in a string literal");
        if (s[j] == '\'') {
          if (j + 1 < n && s[j + 1] == '\'') {
            value += '\'';
            j += 2;
            continue;
          }
          break;
        }
        value += s[j++];
      }
      t.type = TokType::String;
      t.text = value;
      advanceTo(j + 1);
    } else if (c == '"') {
      size_t e = s.find('"', i + 1);
      if (e == std::string::npos) Fail(t.line, t.col, "PLS-00103: Encountered the symbol \"end-of-file\"");
      t.type = TokType::QuotedIdent;
      t.text = s.substr(i + 1, e - i - 1);
      t.upper = t.text;
      advanceTo(e + 1);
    } else if (IdentStart(c)) {
      size_t j = i;
      while (j < n && IdentChar(static_cast<unsigned char>(s[j]))) ++j;
      t.type = TokType::Ident;
      t.text = s.substr(i, j - i);
      t.upper = Upper(t.text);
      advanceTo(j);
    } else if (std::isdigit(c) ||
               (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      size_t j = i;
      while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      // "1..10" is a range: the dot belongs to the operator.
      if (j < n && s[j] == '.' && !(j + 1 < n && s[j + 1] == '.')) {
        ++j;
        while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      }
      if (j < n && (s[j] == 'e' || s[j] == 'E') && j + 1 < n &&
          (std::isdigit(static_cast<unsigned char>(s[j + 1])) ||
           ((s[j + 1] == '+' || s[j + 1] == '-') && j + 2 < n &&
            std::isdigit(static_cast<unsigned char>(s[j + 2]))))) {
        j += 2;
        while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      }
      t.type = TokType::Number;
      t.text = s.substr(i, j - i);
      advanceTo(j);
    } else if (c == ':' && i + 1 < n && IdentChar(static_cast<unsigned char>(s[i + 1])) && s[i + 1] != '$' &&
               s[i + 1] != '#') {
      size_t j = i + 1;
      while (j < n && IdentChar(static_cast<unsigned char>(s[j]))) ++j;
      t.type = TokType::Bind;
      t.text = s.substr(i + 1, j - i - 1);
      t.upper = Upper(t.text);
      advanceTo(j);
    } else {
      static const char* const two[] = {":=", "=>", "..", "||", "<=", ">=", "<>", "!=", "**", "<<", ">>"};
      t.type = TokType::Op;
      t.text = std::string(1, static_cast<char>(c));
      for (const char* op : two)
        if (i + 1 < n && s[i] == op[0] && s[i + 1] == op[1]) t.text = op;
      t.upper = t.text;
      advanceTo(i + t.text.size());
    }
    t.end = i;
    out.push_back(std::move(t));
  }
  Token end;
  end.pos = end.end = n;
  end.line = line;
  end.col = static_cast<int>(n - lineStart + 1);
  out.push_back(end);
  return out;
}

}  // namespace db::plsql
