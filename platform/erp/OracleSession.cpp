#include "erp/OracleSession.h"

#if __has_include("db/oracle/OracleDialect.h")
#include "db/oracle/OracleDialect.h"
#define KB_HAVE_ORACLE_DIALECT 1
#endif

#include "db/EDatabaseError.h"

namespace erp {

std::shared_ptr<db::Dialect> MakeOracleDialect() {
#ifdef KB_HAVE_ORACLE_DIALECT
  return db::oracle::OracleDialect::Create();
#else
  throw db::EDatabaseError("The Oracle dialect is not built in");
#endif
}

}  // namespace erp
