#include "db/EDatabaseError.h"

#include <cctype>

namespace db {

namespace {

bool WordAt(const std::string& s, size_t i, const char* word) {
  size_t k = 0;
  for (; word[k]; ++k)
    if (i + k >= s.size() || std::toupper(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
  const size_t end = i + k;
  const auto isName = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
  };
  return (i == 0 || !isName(s[i - 1])) && (end >= s.size() || !isName(s[end]));
}

size_t SkipBlanks(const std::string& s, size_t i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

}  // namespace

std::string EDatabaseError::WithoutPasswords(std::string sql) {
  for (size_t i = 0; i < sql.size(); ++i) {
    if (!WordAt(sql, i, "IDENTIFIED")) continue;
    size_t by = SkipBlanks(sql, i + 10);
    if (by == i + 10 || !WordAt(sql, by, "BY")) continue;
    const size_t start = SkipBlanks(sql, by + 2);
    if (start == by + 2 || start >= sql.size()) continue;
    size_t end = start;
    if (sql[start] == '"' || sql[start] == '\'') {
      const size_t close = sql.find(sql[start], start + 1);
      end = close == std::string::npos ? sql.size() : close + 1;
    } else {
      while (end < sql.size() && !std::isspace(static_cast<unsigned char>(sql[end])) && sql[end] != ';')
        ++end;
    }
    sql.replace(start, end - start, "***");
    i = start + 3;
  }
  return sql;
}

}  // namespace db
