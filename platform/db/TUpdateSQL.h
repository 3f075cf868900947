#pragma once
// The update object of a cached-updates query: one statement each to modify, insert and delete
// a row. Parameters are bound to the fields of the same name; ":OLD_name" takes the field's old
// value. A statement made only of comments writes nothing, so such rows live only in memory.
// An optional refresh statement reads a row back after its modify or insert: the columns it
// selects replace the values of the fields of the same names, so the cached row holds what the
// database stored (columns the statements looked up, computed or defaulted included).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/Session.h"

#include "db/TDataSet.h"
#include "db/TStrings.h"

namespace db {

class TUpdateSQL {
 public:
  explicit TUpdateSQL(std::string name = "") : Name(std::move(name)) {}
  ~TUpdateSQL();
  std::string Name;
  TStrings ModifySQL;
  TStrings InsertSQL;
  TStrings DeleteSQL;
  TStrings RefreshSQL;  // empty: rows are not read back
  TStrings& SQL(TUpdateKind kind) {
    return kind == TUpdateKind::ukModify ? ModifySQL : kind == TUpdateKind::ukInsert ? InsertSQL : DeleteSQL;
  }
  TDataSet* DataSet() const { return dataSet_; }
  // Fields whose names cannot be bind names (quoted aliases with blanks or accents): the bind
  // name (case-insensitive, also with "OLD_") and the field it takes its value from.
  std::vector<std::pair<std::string, std::string>> ParamFields;
  // The error text when a modify or delete changes no row (empty: the engine's own text).
  std::string ChangedElsewhereMessage;

  // Writes one row's change on the dataset's session. `old` is null for an inserted row.
  void Apply(TUpdateKind kind, const Variant* values, const Variant* old);
  // After a modify or insert of that row: the refresh statement's first row as (field index,
  // value) pairs; false when there is no refresh statement or it found no row.
  bool Refresh(const Variant* values, const Variant* old, std::vector<std::pair<int, Variant>>& fields);
  // Hands back the statements prepared for one apply.
  void Finish();

 private:
  friend class TDataSet;
  struct Prepared {
    uint64_t version = UINT64_MAX;  // of the statement's lines when prepared
    std::unique_ptr<Statement> statement;
    bool empty = false;                       // nothing to run (only comments)
    std::vector<std::pair<int, bool>> binds;  // per parameter: field index (-1 none), old value
    std::vector<const Variant*> values;       // per parameter: the value of the row being applied
  };
  // Prepares the statement of `lines` once per version of the text, and binds one row's values.
  Statement* Prepare(Prepared& p, const TStrings& lines);
  void Bind(Prepared& p, const Variant* values, const Variant* old);
  TDataSet* dataSet_ = nullptr;
  Prepared prepared_[4];  // modify, insert, delete, refresh
};

// True when a text holds nothing but blanks and comments.
bool OnlyComments(const std::string& sql);

}  // namespace db
