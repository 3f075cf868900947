#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "db/Session.h"
#include "erp/Query.h"
#include "erp/TestDatabase.h"

namespace db {
inline void PrintTo(const Variant& v, std::ostream* os) {
  *os << (v.IsNull() ? "NULL" : "'" + v.AsString() + "'");
}
}  // namespace db

namespace erp::test {

// All rows of a query, each value as text (NULL as "<null>").
inline std::vector<std::vector<std::string>> Rows(db::Session& s, const std::string& sql,
                                                  const db::ParamValues& p = {}) {
  auto st = s.Prepare(sql);
  st->Bind(p);
  std::vector<std::vector<std::string>> out;
  while (st->Step()) {
    std::vector<std::string> row;
    for (int i = 0; i < st->ColumnCount(); ++i) {
      db::Variant v = st->Column(i);
      row.push_back(v.IsNull() ? "<null>" : v.AsString());
    }
    out.push_back(row);
  }
  return out;
}

inline db::Variant One(db::Session& s, const std::string& sql, const db::ParamValues& p = {}) {
  return erp::QueryValue(s, sql, p);
}

// A folder of the test's own under /tmp, removed with what it holds when the test ends.
struct TemporaryFolder {
  explicit TemporaryFolder(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  std::string path;  // empty when it could not be made
};

inline std::string ErrorOf(db::Session& s, const std::string& sql, const db::ParamValues& p = {}) {
  try {
    auto st = s.Prepare(sql);
    st->Bind(p);
    while (st->Step()) {
    }
  } catch (const db::EDatabaseError& e) {
    return e.Message();
  }
  return "(no error)";
}

}  // namespace erp::test
