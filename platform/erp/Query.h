#pragma once
// The first column of the first row of a statement (Null when there is no row).
#include <string>

#include "db/Session.h"

namespace erp {

inline db::Variant QueryValue(db::Session& s, const std::string& sql, const db::ParamValues& params = {}) {
  auto st = s.Prepare(sql);
  st->Bind(params);
  db::Variant v;
  if (st->Step()) v = st->Column(0);
  st->Reset();
  return v;
}

}  // namespace erp
