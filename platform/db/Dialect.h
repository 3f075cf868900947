#pragma once
// The SQL dialect a session speaks. A session without a dialect runs SQLite's own SQL; the
// Oracle dialect (db/oracle) translates the ERP's Oracle SQL at run time, runs PL/SQL blocks and
// registers the server-side functions on each connection.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/Variant.h"

namespace db {

class Session;

enum class FieldType { Unknown, String, FixedChar, Integer, Float, BCD, DateTime, Date, Blob, Memo, Boolean };

// Named parameter values of one execution; names are matched without regard to case.
using ParamValues = std::vector<std::pair<std::string, Variant>>;

struct Translation {
  enum class Kind { Query, Dml, Ddl, Block, Commit, Rollback, Other };
  Kind kind = Kind::Other;
  // What SQLite runs. For a block, the block's own text.
  std::string sql;
  // One entry per result column where the dialect knows the type of an expression
  // (FieldType::Unknown where the declared column type or the value decides).
  std::vector<FieldType> columnHints;
  // Binds whose conversion a session's statement makes when the value is bound, not in `sql`:
  // a text bound to `param` (and, with `anyValue`, a number too) becomes what `sql` of the
  // conversion (one parameter: the value) gives; any other value binds as it is. `bindSql` is
  // `sql` without those conversions, what the statement then runs ("" when there are none).
  struct BindConversion {
    std::string param;  // as written, without the colon
    std::string sql;
    bool anyValue = false;
    // Makes the conversion without SQL where it can: 0 when the value binds as it is, 1 when
    // `adjusted` is to be bound instead, -1 for `sql` to make it (may be empty: always `sql`).
    // Raises the error the conversion gives.
    std::function<int(const Variant& value, Variant& adjusted)> direct;
    // Values the conversion leaves as they are, told without calling `direct` (decided once,
    // from the column): integers of a magnitude below `integerLimit` (0: none), texts of
    // `textMin` (at least 1: the dialect may make the empty text NULL) to `textMax` bytes
    // (textMax < textMin: none), and reals that are exactly a fraction of `realUnits` (a power
    // of ten, the column's decimals; 0: none) whose count of them is below `realLimit`.
    uint64_t integerLimit = 0;
    int64_t textMin = 1;
    int64_t textMax = 0;
    int64_t realUnits = 0;
    double realLimit = 0;
    bool BindsAsItIs(const Variant& value) const {
      if (value.Type() == VarType::Float) {
        if (!realUnits) return false;
        const double x = value.AsFloat();
        const double scaled = x * static_cast<double>(realUnits);
        if (!(scaled > -realLimit && scaled < realLimit)) return false;
        const auto count = static_cast<int64_t>(scaled);
        return count % realUnits != 0 && static_cast<double>(count) / static_cast<double>(realUnits) == x;
      }
      if (value.Type() == VarType::Integer) {
        const int64_t i = value.AsInteger();
        const uint64_t magnitude = i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
        return magnitude < integerLimit;
      }
      if (value.Type() == VarType::String) {
        const auto size = static_cast<int64_t>(value.Bytes().size());
        return size >= textMin && size <= textMax;
      }
      return false;
    }
  };
  std::string bindSql;
  std::vector<BindConversion> bindConversions;
  // Binds compared with a text column (as written, without the colon): Oracle compares the column
  // as a number when the value bound there is a number, as texts otherwise. `sql` compares texts;
  // `numberSql` converts such a column to a number wherever its bind holds a number, what a
  // statement runs when a number (an integer or a real, not a date) is bound to one of them.
  std::vector<std::string> numberBinds;
  std::string numberSql;
  // A block known to write nothing to the database (a role switch): outside a transaction it runs
  // without taking the write lock first, as a query does.
  bool writesNothing = false;
};

class Dialect {
 public:
  virtual ~Dialect() = default;
  // Called once for every new connection of a session (functions, temporary tables).
  virtual void Attach(Session& session) = 0;
  // A statement of the session met "no such table: NAME" (SQLite's message): true when NAME is a
  // table the dialect makes on a connection's first use of it and it has just made it, so that
  // the statement is prepared again. The default makes none.
  virtual bool MakeMissingTable(Session& session, const std::string& sqliteMessage) {
    (void)session;
    (void)sqliteMessage;
    return false;
  }
  // The translation of one statement text; implementations cache it per text.
  virtual std::shared_ptr<const Translation> Translate(const std::string& sql) = 0;
  // For a translation `known` that Translate gave for a text before: true when Translate would
  // give it again for that text now, the use counted as Translate counts it (the order of its
  // cache), so that a caller keeping it need not look the text up again. The default cannot tell
  // without translating: false, and the caller asks Translate.
  virtual bool StillTranslates(const Translation& known) {
    (void)known;
    return false;
  }
  // Adjusts a value before it is bound (Oracle: the empty string is NULL).
  virtual void AdjustBind(Variant& value) const { (void)value; }
  // The value to bind for `value`: `value` itself when the dialect leaves it as it is, else
  // `scratch` holding its adjusted form (no copy of a value that is not adjusted).
  virtual const Variant& BindValue(const Variant& value, Variant& scratch) const {
    scratch = value;
    AdjustBind(scratch);
    return scratch;
  }
  // Runs a PL/SQL block (Translation::Kind::Block) with its bind values; returns the values of
  // the bind variables the block assigned (OUT parameters), by name.
  virtual ParamValues ExecuteBlock(Session& session, const Translation& block, const ParamValues& params) = 0;
  // The engine message for a failure of SQLite (Oracle-like "ORA-nnnnn: ..." texts).
  virtual std::string ErrorMessage(int sqliteCode, const std::string& sqliteMessage,
                                   const std::string& sql) const {
    (void)sqliteCode;
    (void)sql;
    return sqliteMessage;
  }
};

}  // namespace db
