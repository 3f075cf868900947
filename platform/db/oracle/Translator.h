#pragma once
// Run-time translation of the ERP's Oracle SQL into SQLite SQL. The text is tokenized, grouped by
// parentheses and CASE ... END, and rewritten structurally: schema-qualified names, package
// calls, sequences, DUAL, SYSDATE, USER, ROWNUM, ROWID, "(+)" outer joins, concatenation that
// ignores NULL, Oracle's division and NULL ordering. Comments stay where they were written.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/Dialect.h"

namespace db::oracle {

// What the dialect does itself for statements SQLite has no form for (they run through
// Dialect::ExecuteBlock with Translation::Kind::Block).
struct InternalOp {
  enum class Type { None, Script, CreateSequence, DropSequence, SetRole, TemporaryTable };
  Type type = Type::None;
  std::vector<std::string> script;  // Script, TemporaryTable: SQLite statements to run
  std::string name;                 // sequence or temporary table (upper case, with schema)
  std::string text;                 // SetRole: the text after SET ROLE
  double start = 1, increment = 1, minValue = 1, maxValue = 1e28;
  bool cycle = false;
};

struct OracleTranslation : Translation {
  InternalOp op;
};

// The ten schemas of the ERP, upper case.
bool IsSchemaName(const std::string& upper);

// The declared type of a column of a table ("" when unknown); lets the result types of
// expressions over DATE columns (TRUNC(d), MAX(d), d + 1) be dates. The column "*" asks for the
// number of the table's columns (as text, "" when unknown), "" whether the table exists (non-empty
// when it does), a double quote before a name whether the table has a column of exactly that name,
// letter case included (non-empty when it has).
using ColumnTypes = std::function<std::string(const std::string& table, const std::string& column)>;

// Translates one statement. Raises db::EDatabaseError with an Oracle-like text for what cannot
// be translated.
std::shared_ptr<OracleTranslation> TranslateSql(const std::string& sql, const ColumnTypes& types = nullptr);

}  // namespace db::oracle
