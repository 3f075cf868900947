#pragma once
// The dialect every stand-in session speaks.
#include <memory>

#include "db/Dialect.h"

namespace erp {

std::shared_ptr<db::Dialect> MakeOracleDialect();

}  // namespace erp
