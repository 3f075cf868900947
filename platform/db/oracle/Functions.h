#pragma once
// The SQL functions of the Oracle dialect, registered on each connection: Oracle's built-in
// functions under their own names (TO_CHAR, TO_DATE, TRUNC, DECODE, LPAD, SUBSTR...) and the
// dialect's helpers the translator emits (kb_sysdate, kb_user, kb_concat, kb_nextval,
// kb_currval, kb_call, kb_cv).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

// What a value stored into a column becomes or fails with, from the column's declared type:
// text converts into NUMBER and DATE columns as Oracle converts it; a NUMBER(p,s) value is rounded
// to s decimals and refused beyond p - s whole digits (ORA-01438); a text longer than a VARCHAR2's
// or CHAR's length is refused (ORA-12899; bytes of UTF-8, or characters where the column was
// declared in characters); a CHAR value is filled with blanks to its length.
struct ColumnRule {
  enum Kind { Other, Number, Date, Text };
  Kind kind = Other;
  int precision = 0;  // NUMBER: 0 for none
  int scale = 0;
  bool scaled = false;  // NUMBER(p) and NUMBER(p,s): values are rounded to `scale` decimals
  int64_t length = 0;   // texts: 0 for none
  bool characters = false;
  bool fixed = false;  // CHAR
  std::string name;    // "SCHEMA"."TABLE"."COLUMN", for the messages
};

// The rule of a column of the declared type `decl` (the name left empty).
ColumnRule RuleOfDeclaration(const std::string& decl);

// A number as a NUMBER column of `rule` stores it (the integer `i` when `integer`, else the real
// `x`): true with `outInteger` when the stored value is whole, else `outReal`. Raises ORA-01438.
bool StoredNumber(const ColumnRule& rule, bool integer, int64_t i, double x, int64_t& outInteger,
                  double& outReal);
// A text as a text column of `rule` stores it: raises ORA-12899 when it is too long; true when
// `text` was changed (a CHAR's blanks).
bool StoredText(const ColumnRule& rule, std::string& text);
// The value bound into a column of `rule`, made as kb_cv makes it without SQL: 0 when `value`
// stores as it is, 1 when `adjusted` is what it stores, -1 when only the SQL conversion can make
// it (a text into a NUMBER or DATE column, a number into a text).
int StoreDirectly(const ColumnRule& rule, const Variant& value, Variant& adjusted);
// The values StoreDirectly leaves as they are whatever they hold, told by their size alone:
// integers of a magnitude below `integerLimit` (0: none) and texts of `textMin` to `textMax`
// bytes (none when textMax < textMin), and reals with a fraction that are exactly a count of
// 1 / `realUnits` below `realLimit` (none when realUnits is 0).
void StoredAsTheyAre(const ColumnRule& rule, uint64_t& integerLimit, int64_t& textMin, int64_t& textMax,
                     int64_t& realUnits, double& realLimit);

// What the functions of one connection share.
struct ConnectionContext {
  Session* session = nullptr;
  sqlite3* db = nullptr;
  const Nls* nls = nullptr;
  std::shared_ptr<SequenceStore> sequences;
  std::map<std::string, double> currval;                    // CURRVAL: the last value this session drew
  std::unordered_map<std::string, ColumnRule> columnRules;  // kb_cv: by "TABLE\x1fCOLUMN"
  std::string columnKey;  // kb_cv: the key being looked up (reused, no allocation)
  std::function<void(ConnectionContext*)> onClose;
  // The tables whose rows belong to each session (the database's GLOBAL TEMPORARY tables), by
  // name as SQLite knows it ("VESKA.CLAUSULA_IN"), with the statement that makes one: made on
  // the connection the first time a statement names it (a statement that names none costs none).
  std::vector<std::pair<std::string, std::string>> sessionTables;
};

// Whether values stored into a column of the declared type `decl` go through kb_cv: false for
// types whose values pass as they are (CLOB, BLOB and the like).
bool StoredThroughRule(const std::string& decl);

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
