#pragma once
// The PL/SQL interpreter of the Oracle dialect: runs one anonymous block (BEGIN ... END; with an
// optional DECLARE part) on a session. Statements inside the block run through the session and
// so through the dialect's translation; bind variables are those of a plain statement.
#include <string>

#include "db/Dialect.h"

namespace db {
class Session;
}

namespace db::plsql {

// Runs the block with its bind values and returns the bind variables the block assigned
// (`:x := ...`, OUT arguments of procedure calls), by name as written in the block.
// Failures raise db::EDatabaseError with Oracle-like texts ("ORA-01403: no data found", ...).
ParamValues ExecuteBlock(Session& session, const std::string& text, const ParamValues& params);

}  // namespace db::plsql
