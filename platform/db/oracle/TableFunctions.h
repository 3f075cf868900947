#pragma once
// Table functions in a query's FROM. The translator writes TABLE(SCHEMA.PKG.NAME(a, b)) as
// "SCHEMA.PKG.NAME"(a, b); each connection declares every registered table function as an
// eponymous virtual table of that name whose hidden columns are the arguments. The routine runs
// when the query scans the table, with the arguments of that scan (bind values included), so a
// prepared query called again with other binds gets fresh rows.
struct sqlite3;

namespace db::oracle {

struct ConnectionContext;

void RegisterTableFunctions(sqlite3* db, ConnectionContext* context);

}  // namespace db::oracle
