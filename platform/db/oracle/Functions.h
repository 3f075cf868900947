#pragma once
// The SQL functions of the Oracle dialect, registered on each connection: Oracle's built-in
// functions under their own names (TO_CHAR, TO_DATE, TRUNC, DECODE, LPAD, SUBSTR...) and the
// dialect's helpers the translator emits (kb_sysdate, kb_user, kb_concat, kb_nextval,
// kb_currval, kb_call, kb_cv).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "db/oracle/OracleFormat.h"
#include "db/oracle/Sequences.h"

#include "db/Variant.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace db {
class Session;
}

namespace db::oracle {

class OracleDialect;

// What the functions of one connection share.
struct ConnectionContext {
  Session* session = nullptr;
  sqlite3* db = nullptr;
  const Nls* nls = nullptr;
  std::shared_ptr<SequenceStore> sequences;
  std::map<std::string, double> currval;             // CURRVAL: the last value this session drew
  std::unordered_map<std::string, int> columnKinds;  // kb_cv: "TABLE\x1fCOLUMN" -> 0 other, 1 number, 2 date
  std::string columnKey;                             // kb_cv: the key being looked up (reused, no allocation)
  std::function<void(ConnectionContext*)> onClose;
};

// The kind of a column of the declared type `decl` for kb_cv: 0 other (values pass as they
// are), 1 number, 2 date (text converts as Oracle converts it).
int ConversionKind(const std::string& decl);

// A value as a function's result (Oracle: the empty text is NULL), and an argument as a value.
void ResultValue(sqlite3_context* c, const Variant& v);
Variant ToVariant(sqlite3_value* v);

// Registers every function on the connection; the context is owned by the connection from then
// on (deleted, after onClose, when the connection closes).
void RegisterFunctions(sqlite3* db, ConnectionContext* context);

// LPAD and RPAD results are held to Oracle's text limits: 4,000 bytes in SQL, 32,767 in a PL/SQL
// expression. The block interpreter evaluates its expressions inside this scope (per thread);
// a package routine called from there runs its statements as SQL again.
class PlsqlExpressionScope {
 public:
  PlsqlExpressionScope();
  ~PlsqlExpressionScope();
  PlsqlExpressionScope(const PlsqlExpressionScope&) = delete;
  PlsqlExpressionScope& operator=(const PlsqlExpressionScope&) = delete;

 private:
  bool saved_;
};

// The server clock behind SYSDATE (local time, whole seconds, as a day number). Tests may set
// a clock of their own; nullptr restores the system clock.
double ServerNow();
void SetServerClock(std::function<double()> clock);

}  // namespace db::oracle
