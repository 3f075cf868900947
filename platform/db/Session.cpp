#include "db/Session.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

namespace db {

namespace {

constexpr size_t kMaxCachedStatements = 512;
constexpr size_t kKeptStatementObjects = 16;
// Caller's texts kept for one cache entry (texts that differ in their spaces or comments, say,
// and translate alike).
constexpr size_t kMaxCallerTexts = 4;

// SQLite keeps memory statistics under a mutex taken at every allocation (a connection's first
// statement parses the whole schema: thousands of them); nothing here reads the statistics. Set
// while the library loads: SQLite takes it only before it initialises.
[[maybe_unused]] const int kNoMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Skips blanks, ";" and SQL comments; true when nothing else is left.
bool OnlyTrailingNoise(const char* p) {
  while (*p) {
    if (std::isspace(static_cast<unsigned char>(*p)) || *p == ';') {
      ++p;
    } else if (p[0] == '-' && p[1] == '-') {
      while (*p && *p != '\n') ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      const char* end = std::strstr(p + 2, "*/");
      if (!end) return true;
      p = end + 2;
    } else {
      return false;
    }
  }
  return true;
}

// The word of a statement at `i`, upper-cased, after blanks and comments; `i` moves past it.
std::string NextWord(const std::string& sql, size_t& i) {
  while (i < sql.size()) {
    if (std::isspace(static_cast<unsigned char>(sql[i]))) {
      ++i;
    } else if (sql.compare(i, 2, "--") == 0) {
      while (i < sql.size() && sql[i] != '\n') ++i;
    } else if (sql.compare(i, 2, "/*") == 0) {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string::npos ? sql.size() : end + 2;
    } else {
      break;
    }
  }
  std::string word;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) word += Upper(sql[i++]);
  return word;
}

}  // namespace

std::vector<std::string> ParamNamesOf(const std::string& s) {
  std::vector<std::string> names;
  size_t i = 0, n = s.size();
  while (i < n) {
    char c = s[i];
    if (c == '\'' || c == '"') {
      size_t end = s.find(c, i + 1);
      i = end == std::string::npos ? n : end + 1;
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (c == ':' && i + 1 < n &&
               (std::isalnum(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '_')) {
      size_t j = i + 1;
      while (j < n &&
             (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == '$' || s[j] == '#'))
        ++j;
      std::string name = s.substr(i + 1, j - i - 1);
      bool seen = false;
      for (const auto& e : names) seen = seen || SameName(e, name);
      if (!seen) names.push_back(name);
      i = j;
    } else {
      ++i;
    }
  }
  return names;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

FieldType FieldTypeFromDecl(const char* decl, int* size) {
  if (size) *size = 0;
  if (!decl) return FieldType::Unknown;
  std::string base;
  const char* p = decl;
  while (*p && *p != '(') base += Upper(*p++);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  int a = -1, b = -1;
  if (*p == '(') {
    a = std::atoi(p + 1);
    if (const char* comma = std::strchr(p, ',')) b = std::atoi(comma + 1);
  }
  auto is = [&](const char* name) { return base == name; };
  if (is("NUMBER") || is("NUMERIC") || is("DECIMAL")) {
    if (a < 0) return FieldType::Float;
    if (b > 0) return FieldType::BCD;
    return FieldType::Integer;
  }
  if (is("INTEGER") || is("INT") || is("SMALLINT") || is("BIGINT")) return FieldType::Integer;
  if (is("REAL") || is("FLOAT") || is("DOUBLE") || is("DOUBLE PRECISION")) return FieldType::Float;
  if (is("VARCHAR2") || is("VARCHAR") || is("NVARCHAR2") || is("NVARCHAR") || is("TEXT") ||
      is("CHARACTER VARYING")) {
    if (size && a > 0) *size = a;
    return FieldType::String;
  }
  if (is("CHAR") || is("NCHAR") || is("CHARACTER")) {
    if (size) *size = a > 0 ? a : 1;
    return FieldType::FixedChar;
  }
  if (is("DATE") || is("DATETIME") || base.rfind("TIMESTAMP", 0) == 0) return FieldType::DateTime;
  if (is("BLOB") || is("RAW") || is("LONG RAW")) return FieldType::Blob;
  if (is("CLOB") || is("NCLOB") || is("LONG")) return FieldType::Memo;
  if (is("BOOLEAN")) return FieldType::Boolean;
  return FieldType::Unknown;
}

// ---------------------------------------------------------------------------------------------
// Statement

const std::shared_ptr<const Statement::Shape>& Statement::NoShape() {
  static const auto none = std::make_shared<const Shape>();
  return none;
}

Statement::Statement(Session& session, std::string sql)
    : session_(session), sql_(std::move(sql)), shape_(NoShape()) {}

// Ends the statement's savepoint and hands its prepared statement back.
Statement::~Statement() {
  std::lock_guard<std::recursive_mutex> lock(session_.mutex_);
  if (savepoint_) {
    try {
      session_.EndSavepoint(savepoint_, savepointGen_, true);
    } catch (...) {
    }
  }
  if (stmt_) session_.Release(*cachedText_, stmt_, std::move(shape_), stepped_ || handedOut_);
}

void Statement::operator delete(Statement* st, std::destroying_delete_t) {
  Session& session = st->session_;
  {
    std::lock_guard<std::recursive_mutex> lock(session.mutex_);
    if (session.idleStatementCount_ < kKeptStatementObjects) {
      // Made again in its own room, as a new one is; the text keeps its room for the next one.
      std::string room = std::move(st->sql_);
      st->~Statement();
      new (st) Statement(session, std::move(room));
      st->nextIdle_ = session.idleStatements_;
      session.idleStatements_ = st;
      ++session.idleStatementCount_;
      return;
    }
  }
  st->~Statement();
  ::operator delete(st);
}

void Statement::Describe(std::shared_ptr<const Shape> cached) {
  if (!stmt_) {
    shape_ = NoShape();
    return;
  }
  const int reprepared = sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0);
  if (cached && cached->translation == translation_ && cached->reprepared == reprepared) {
    shape_ = std::move(cached);
    return;
  }
  auto shape = std::make_shared<Shape>();
  shape->translation = translation_;
  shape->reprepared = reprepared;
  shape->readOnly = sqlite3_stmt_readonly(stmt_) != 0;
  int n = sqlite3_column_count(stmt_);
  shape->columns.resize(n);
  for (int i = 0; i < n; ++i) {
    Column_& c = shape->columns[i];
    const char* name = sqlite3_column_name(stmt_, i);
    c.name = name ? name : "";
    c.type = FieldTypeFromDecl(sqlite3_column_decltype(stmt_, i), &c.size);
    if (translation_ && i < static_cast<int>(translation_->columnHints.size()) &&
        translation_->columnHints[i] != FieldType::Unknown)
      c.type = translation_->columnHints[i];
  }
  int np = sqlite3_bind_parameter_count(stmt_);
  for (int i = 1; i <= np; ++i) {
    const char* raw = sqlite3_bind_parameter_name(stmt_, i);
    std::string name = raw ? raw + 1 : std::to_string(i);
    size_t k = 0;
    while (k < shape->paramNames.size() && !SameName(shape->paramNames[k], name)) ++k;
    if (k == shape->paramNames.size()) {
      shape->paramNames.push_back(name);
      shape->paramSlots.emplace_back();
    }
    shape->paramSlots[k].push_back(i);
  }
  shape_ = std::move(shape);
}

void Statement::ClearBindings() {
  std::lock_guard<std::recursive_mutex> lock(session_.mutex_);
  if (stmt_) sqlite3_clear_bindings(stmt_);
  for (uint8_t& p : numberParams_)
    if (p) p = kNumberParam;
  numbersBound_ = 0;
  blockParams_.clear();
}

void Statement::Bind(const ParamValues& values) {
  if (kind_ == Translation::Kind::Block) {
    blockParams_.clear();
    for (const auto& name : shape_->paramNames) {
      Variant v;
      for (const auto& [n, value] : values)
        if (SameName(n, name)) {
          v = value;
          break;
        }
      if (Dialect* d = session_.GetDialect()) d->AdjustBind(v);
      blockParams_.emplace_back(name, std::move(v));
    }
    return;
  }
  for (size_t k = 0; k < shape_->paramNames.size(); ++k) {
    const Variant* found = nullptr;
    for (const auto& [n, value] : values)
      if (SameName(n, shape_->paramNames[k])) {
        found = &value;
        break;
      }
    BindAt(k, found ? *found : Variant());
  }
}

void Statement::BindAt(size_t index, const Variant& value) {
  if (kind_ == Translation::Kind::Block) {
    if (blockParams_.size() != shape_->paramNames.size()) {
      blockParams_.clear();
      for (const auto& name : shape_->paramNames) blockParams_.emplace_back(name, Variant());
    }
    blockParams_[index].second = value;
    if (Dialect* d = session_.GetDialect()) d->AdjustBind(blockParams_[index].second);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(session_.mutex_);
  BindLocked(index, value);
}

void Statement::BindEach(const Variant* const* values, size_t count) {
  if (kind_ == Translation::Kind::Block) {
    for (size_t k = 0; k < count; ++k) BindAt(k, *values[k]);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(session_.mutex_);
  for (size_t k = 0; k < count; ++k) BindLocked(k, *values[k]);
}

void Statement::BindLocked(size_t index, const Variant& value) {
  if (!stmt_ || index >= shape_->paramSlots.size()) return;
  if (!numberParams_.empty() && numberParams_[index]) NoteNumber(index, value);
  const Translation::BindConversion* c = index < conversions_.size() ? conversions_[index] : nullptr;
  // The usual value, one its conversion leaves as it is (told from its size alone), binds at once.
  if (c && c->BindsAsItIs(value)) return BindSlots(index, value);
  // The dialect adjusts texts only (Oracle: the empty text is NULL); other values bind as they are.
  if (value.Type() == VarType::String && session_.GetDialect())
    BindText(index, value, c);
  else if (c && c->anyValue && value.Type() != VarType::Null)
    BindThrough(index, *c, value);
  else
    BindSlots(index, value);
}

void Statement::BindText(size_t index, const Variant& value, const Translation::BindConversion* c) {
  Variant adjusted;
  const Variant& v = session_.GetDialect()->BindValue(value, adjusted);
  if (v.Type() == VarType::String && c)
    BindThrough(index, *c, v);
  else
    BindSlots(index, v);
}

// A value its conversion may change: made without SQL where the conversion can, else by its SQL.
void Statement::BindThrough(size_t index, const Translation::BindConversion& c, const Variant& value) {
  Variant adjusted;
  const int made = c.direct ? CallDirect(c, value, adjusted) : -1;
  if (made >= 0)
    BindSlots(index, made ? adjusted : value);
  else
    BindConverted(shape_->paramSlots[index].front(), c.sql, value);
}

void Statement::BindSlots(size_t index, const Variant& v) {
  for (int slot : shape_->paramSlots[index]) {
    int rc = SQLITE_OK;
    switch (v.Type()) {
      case VarType::Null:
        rc = sqlite3_bind_null(stmt_, slot);
        break;
      case VarType::Integer:
      case VarType::Boolean:
        rc = sqlite3_bind_int64(stmt_, slot, v.AsInteger());
        break;
      case VarType::Float:
      case VarType::DateTime:
        rc = sqlite3_bind_double(stmt_, slot, v.AsFloat());
        break;
      case VarType::String:
        rc = sqlite3_bind_text(stmt_, slot, v.Bytes().data(), static_cast<int>(v.Bytes().size()),
                               SQLITE_TRANSIENT);
        break;
      case VarType::Blob:
        rc = sqlite3_bind_blob(stmt_, slot, v.Bytes().data(), static_cast<int>(v.Bytes().size()),
                               SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK) session_.Fail(rc, sql_);
  }
}

// The conversion made without SQL; its failure is the statement's, as its run would give it.
int Statement::CallDirect(const Translation::BindConversion& c, const Variant& value, Variant& adjusted) {
  try {
    return c.direct(value, adjusted);
  } catch (const EDatabaseError& e) {
    EDatabaseError error(e.Message(), SQLITE_CONSTRAINT_CHECK);
    error.SetStatement(sql_);
    throw error;
  }
}

// A bind compared with a text column (Translation::numberBinds): whether it holds a number now.
void Statement::NoteNumber(size_t index, const Variant& value) {
  const bool number = value.Type() == VarType::Integer || value.Type() == VarType::Float;
  const uint8_t now = number ? kNumberBound : kNumberParam;
  if (numberParams_[index] == now) return;
  numberParams_[index] = now;
  numbersBound_ += number ? 1 : -1;
}

// Marks the binds of the translation's numberBinds, after the statement was prepared.
void Statement::MapNumberParams() {
  numberParams_.clear();
  numbersBound_ = 0;
  numberRun_ = false;
  if (!translation_ || translation_->numberBinds.empty() || translation_->numberSql.empty() || !stmt_) return;
  numberParams_.assign(shape_->paramNames.size(), 0);
  for (const std::string& name : translation_->numberBinds)
    for (size_t k = 0; k < shape_->paramNames.size(); ++k)
      if (SameName(shape_->paramNames[k], name)) numberParams_[k] = kNumberParam;
}

// At the start of a run: the text that compares those binds' columns as numbers while one holds a
// number, the usual one otherwise (both keep the same parameters, whose values move over).
void Statement::ChooseNumberText() {
  const bool number = numbersBound_ > 0;
  if (number == numberRun_) return;
  const std::string& text = number ? translation_->numberSql : translation_->sql;
  std::shared_ptr<const Shape> cached;
  detail::CachedText* entry = nullptr;
  sqlite3_stmt* next = session_.Acquire(text, &cached, &entry);
  const int count = sqlite3_bind_parameter_count(stmt_);
  bool same = next && sqlite3_bind_parameter_count(next) == count;
  for (int i = 1; same && i <= count; ++i) {
    const char* a = sqlite3_bind_parameter_name(stmt_, i);
    const char* b = sqlite3_bind_parameter_name(next, i);
    same = a && b ? std::strcmp(a, b) == 0 : a == b;
  }
  if (!same) {  // not made so by the translation: the statement compares as SQLite does
    if (next) session_.Release(*entry, next, std::move(cached), false);
    numberParams_.clear();
    numbersBound_ = 0;
    return;
  }
  if (stepped_) sqlite3_reset(stmt_);
  sqlite3_transfer_bindings(stmt_, next);
  session_.Release(*cachedText_, stmt_, std::move(shape_), false);
  stmt_ = next;
  cachedText_ = entry;
  sqliteSql_ = &text;
  stepped_ = false;
  handedOut_ = false;
  numberRun_ = number;
  Describe(std::move(cached));
}

// Each bind the translation converts at bind time names one parameter of its own.
bool Statement::MapConversions() {
  conversions_.assign(shape_->paramNames.size(), nullptr);
  for (const auto& c : translation_->bindConversions) {
    size_t k = 0;
    while (k < shape_->paramNames.size() && !SameName(shape_->paramNames[k], c.param)) ++k;
    if (k == shape_->paramNames.size() || shape_->paramSlots[k].size() != 1 || conversions_[k]) return false;
    conversions_[k] = &c;
  }
  return true;
}

// A value bound where the statement converts at bind time: the dialect's conversion runs on it and
// its result is bound. A failure is the statement's, with the message its run would have given.
void Statement::BindConverted(int slot, const std::string& conversionSql, const Variant& value) {
  sqlite3_stmt* cv = session_.Acquire(conversionSql);
  switch (value.Type()) {
    case VarType::Integer:
    case VarType::Boolean:
      sqlite3_bind_int64(cv, 1, value.AsInteger());
      break;
    case VarType::Float:
    case VarType::DateTime:
      sqlite3_bind_double(cv, 1, value.AsFloat());
      break;
    case VarType::Blob:
      sqlite3_bind_blob(cv, 1, value.Bytes().data(), static_cast<int>(value.Bytes().size()), SQLITE_STATIC);
      break;
    default:
      sqlite3_bind_text(cv, 1, value.Bytes().data(), static_cast<int>(value.Bytes().size()), SQLITE_STATIC);
      break;
  }
  int rc = sqlite3_step(cv);
  if (rc == SQLITE_ROW) {
    rc = sqlite3_bind_value(stmt_, slot, sqlite3_column_value(cv, 0));
    session_.Release(conversionSql, cv);
    if (rc != SQLITE_OK) session_.Fail(rc, sql_);
    return;
  }
  std::string message = sqlite3_errmsg(session_.db_);
  int code = sqlite3_extended_errcode(session_.db_);
  session_.Release(conversionSql, cv);
  session_.Fail(code, message, sql_);
}

bool Statement::Step() {
  switch (kind_) {
    case Translation::Kind::Commit:
      session_.Commit();
      return false;
    case Translation::Kind::Rollback:
      session_.Rollback();
      return false;
    case Translation::Kind::Block: {
      std::lock_guard<std::recursive_mutex> lock(session_.mutex_);
      if (blockParams_.size() != shape_->paramNames.size()) Bind({});
      uint64_t gen = session_.txGen_;
      int depth = session_.BeginSavepoint(!translation_->writesNothing);
      try {
        outValues_ = session_.GetDialect()->ExecuteBlock(session_, *translation_, blockParams_);
      } catch (EDatabaseError& e) {
        session_.EndSavepoint(depth, gen, false);
        // An inner statement of the block names itself; otherwise the block is the statement.
        if (e.Statement().empty()) e.SetStatement(sql_);
        throw;
      } catch (...) {
        session_.EndSavepoint(depth, gen, false);
        throw;
      }
      session_.EndSavepoint(depth, gen, true);
      changes_ = 0;
      return false;
    }
    default:
      break;
  }
  std::lock_guard<std::recursive_mutex> lock(session_.mutex_);
  return StepLocked();
}

bool Statement::StepLocked() {
  if (!stmt_) {
    changes_ = 0;
    return false;
  }
  const bool starting = !running_;
  if (starting) {
    if (!numberParams_.empty()) ChooseNumberText();
    running_ = true;
    totalBefore_ = shape_->readOnly ? 0 : sqlite3_total_changes64(session_.db_);
    if (!shape_->readOnly && session_.atomic_ == 0 && session_.InTransaction()) {
      savepointGen_ = session_.txGen_;
      savepoint_ = session_.BeginSavepoint();
    }
  }
  stepped_ = true;
  int rc = sqlite3_step(stmt_);
  // Prepared again after a schema change that took away a table the dialect makes on first use
  // (a rolled-back unit that had made it): made again, and the statement runs from its start.
  if (rc == SQLITE_ERROR && starting && session_.dialect_ &&
      session_.dialect_->MakeMissingTable(session_, sqlite3_errmsg(session_.db_))) {
    sqlite3_reset(stmt_);
    rc = sqlite3_step(stmt_);
  }
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) {
    // DDL leaves the counters alone (sqlite3_changes would still give the last DML's count).
    changes_ = shape_->readOnly || sqlite3_total_changes64(session_.db_) == totalBefore_
                   ? 0
                   : sqlite3_changes64(session_.db_);
    running_ = false;  // a further Step runs the statement again
    EndStep(true);
    session_.EndWriteTurn();
    return false;
  }
  std::string message = sqlite3_errmsg(session_.db_);
  int code = sqlite3_extended_errcode(session_.db_);
  sqlite3_reset(stmt_);
  stepped_ = false;
  running_ = false;
  EndStep(false);
  session_.EndWriteTurn();
  session_.Fail(code, message, sql_);
}

void Statement::EndStep(bool ok) {
  if (savepoint_) {
    int depth = savepoint_;
    savepoint_ = 0;
    session_.EndSavepoint(depth, savepointGen_, ok);
  }
}

void Statement::Reset() {
  if (!stmt_) return;
  std::lock_guard<std::recursive_mutex> lock(session_.mutex_);
  sqlite3_reset(stmt_);
  stepped_ = false;
  running_ = false;
  EndStep(true);
  session_.EndWriteTurn();
}

int64_t Statement::Execute(const ParamValues& values) {
  Bind(values);
  std::lock_guard<std::recursive_mutex> lock(session_.mutex_);
  while (Step()) {
  }
  int64_t changes = changes_;
  Reset();
  return changes;
}

FieldType Statement::ColumnType(int i) const {
  FieldType t = shape_->columns[i].type;
  if (t != FieldType::Unknown || !stmt_) return t;
  std::lock_guard<std::recursive_mutex> lock(session_.mutex_);
  switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
      return FieldType::Integer;
    case SQLITE_FLOAT:
      return FieldType::Float;
    case SQLITE_TEXT:
      return FieldType::String;
    case SQLITE_BLOB:
      return FieldType::Blob;
    default:
      return FieldType::Unknown;
  }
}

Variant Statement::Column(int i) const {
  Variant v;
  ColumnInto(i, v);
  return v;
}

namespace {

// One result value as the engine's value, by the column's type, into the value out() gives. The
// session lock is held, so the value accessors may read the result row directly. out() is called
// after them and before anything that may raise: the fetch makes each new value there, and the
// compiler, seeing it new, drops the release of an old one.
template <typename Out>
[[gnu::always_inline]] inline void ConvertValue(sqlite3_value* value, FieldType t, Out out,
                                                TextStore* texts) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      out().SetNull();
      return;
    case SQLITE_INTEGER: {
      sqlite3_int64 v = sqlite3_value_int64(value);
      if (t == FieldType::DateTime || t == FieldType::Date)
        out().SetDateTime(static_cast<double>(v));
      else if (t == FieldType::Float || t == FieldType::BCD)
        out().SetFloat(static_cast<double>(v));
      else if (t == FieldType::Boolean)
        out().SetBoolean(v != 0);
      else
        out().SetInteger(static_cast<int64_t>(v));
      return;
    }
    case SQLITE_FLOAT: {
      double v = sqlite3_value_double(value);
      if (t == FieldType::DateTime || t == FieldType::Date)
        out().SetDateTime(v);
      else
        out().SetFloat(v);
      return;
    }
    case SQLITE_TEXT: {
      const char* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
      const size_t n = static_cast<size_t>(sqlite3_value_bytes(value));
      Variant& o = out();
      if (t == FieldType::Blob)
        texts ? o.SetBlob(p, n, *texts) : o.SetBlob(p, n);
      else
        texts ? o.SetText(p, n, *texts) : o.SetText(p, n);
      return;
    }
    default: {
      const char* p = static_cast<const char*>(sqlite3_value_blob(value));
      const size_t n = p ? static_cast<size_t>(sqlite3_value_bytes(value)) : 0;
      Variant& o = out();
      texts ? o.SetBlob(p ? p : "", n, *texts) : o.SetBlob(p ? p : "", n);
      return;
    }
  }
}

// The value to write: one that exists, or a new one made in the room given.
struct Existing {
  Variant& v;
  Variant& operator()() const { return v; }
};
struct Made {
  Variant* room;
  Variant& operator()() const { return *new (room) Variant; }
};

}  // namespace

void Statement::ColumnInto(int i, Variant& out) const {
  std::lock_guard<std::recursive_mutex> lock(session_.mutex_);
  ConvertValue(sqlite3_column_value(stmt_, i), shape_->columns[i].type, Existing{out}, nullptr);
}

// One lock for the whole row.
void Statement::ReadRow(Variant* out, TextStore* texts) const {
  std::lock_guard<std::recursive_mutex> lock(session_.mutex_);
  const int n = static_cast<int>(shape_->columns.size());
  for (int i = 0; i < n; ++i)
    ConvertValue(sqlite3_column_value(stmt_, i), shape_->columns[i].type, Existing{out[i]}, texts);
}

size_t Statement::ReadRows(Variant* (*row)(void* context), void* context, TextStore* texts) {
  // A commit, rollback or block runs at once and gives no row.
  if (kind_ == Translation::Kind::Commit || kind_ == Translation::Kind::Rollback ||
      kind_ == Translation::Kind::Block) {
    Step();
    return 0;
  }
  size_t rows = 0;
  std::lock_guard<std::recursive_mutex> lock(session_.mutex_);
  const int n = static_cast<int>(shape_->columns.size());
  for (; StepLocked(); ++rows) {
    Variant* out = row(context);
    int i = 0;
    try {
      for (; i < n; ++i)
        ConvertValue(sqlite3_column_value(stmt_, i), shape_->columns[i].type, Made{out + i}, texts);
    } catch (...) {
      std::uninitialized_default_construct_n(out + i + 1, n - i - 1);  // out[i] is made already
      throw;
    }
  }
  return rows;
}

// ---------------------------------------------------------------------------------------------
// Session

void CreateOwnerOnlyFile(const std::string& path) {
  if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) return;
  // Only a file that does not exist yet is opened (and closed), so no connection of this process
  // can hold a lock on it: closing any descriptor of a file drops every lock the process holds on
  // it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);  // an existing file keeps its mode; the engine reports other failures
}

namespace {

// The files the engine keeps beside a database file, by the suffix of their names.
constexpr const char* kSideFiles[] = {"-wal", "-shm",     "-journal", "-queue",
                                      "-seq", "-seq-wal", "-seq-shm", "-seq-journal"};

// The file a database name opens: the name itself, or a "file:" URI's path (percent-decoded);
// empty for an in-memory or temporary database.
std::string DatabaseFile(const std::string& name) {
  if (name.empty() || name == ":memory:") return {};
  if (name.rfind("file:", 0) != 0) return name;
  const size_t end = name.find_first_of("?#", 5);
  std::string path = name.substr(5, end == std::string::npos ? std::string::npos : end - 5);
  if (path.rfind("//", 0) == 0) {  // an authority, "" or "localhost", before the path
    const size_t slash = path.find('/', 2);
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
      decoded += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  if (decoded.empty() || decoded == ":memory:") return {};
  if (end != std::string::npos && name[end] == '?') {
    const std::string query = "&" + name.substr(end + 1, name.find('#', end) - end - 1) + "&";
    if (query.find("&mode=memory&") != std::string::npos) return {};
  }
  return decoded;
}

// What stands at `file` when it is neither missing nor a regular file, in words; empty otherwise.
// Never follows a link.
std::string NotARegularFile(const std::string& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0)
    return errno == ENOENT ? std::string() : std::string("cannot be looked at: ") + std::strerror(errno);
  if (S_ISREG(st.st_mode)) return {};
  const char* kind = nullptr;
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    kind = ::stat(file.c_str(), &target) == 0 ? "is a symbolic link" : "is a symbolic link to nothing";
  } else if (S_ISDIR(st.st_mode)) {
    kind = "is a folder";
  } else if (S_ISFIFO(st.st_mode)) {
    kind = "is a named pipe (FIFO)";
  } else if (S_ISSOCK(st.st_mode)) {
    kind = "is a socket";
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    kind = "is a device";
  }
  return kind ? std::string(kind) + ", not a regular file" : "is not a regular file";
}

}  // namespace

void CheckDatabasePath(const std::string& path) {
  const std::string file = DatabaseFile(path);
  if (file.empty()) return;
  auto refuse = [&](const std::string& name, const std::string& what) {
    throw EDatabaseError("Unable to open database \"" + path + "\": \"" + name + "\" " + what,
                         SQLITE_CANTOPEN);
  };
  if (const std::string what = NotARegularFile(file); !what.empty()) refuse(file, what);
  for (const char* suffix : kSideFiles)
    if (const std::string what = NotARegularFile(file + suffix); !what.empty()) refuse(file + suffix, what);
}

namespace {

// Takes group and other users' rights off a file of the database (the file itself, its journals
// and its sequences' side file), as earlier versions left them 0644: a file this user owns only,
// never through a link. By its path, without opening it: a connection of this process may hold
// locks on the file, and closing a descriptor of it would drop them all (the station would then
// work on a database that the others take for unused).
void MakeOwnerOnly(const std::string& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
    return;  // missing (a journal not made yet), a link, another user's, or tight already
  // The change does not follow a link put in the file's place meanwhile (no link is changed).
  ::fchmodat(AT_FDCWD, file.c_str(), st.st_mode & S_IRWXU, AT_SYMLINK_NOFOLLOW);
}

// Deadlines in microseconds of the steady clock: a wait never ends before its whole time-out.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The pause between two looks at a lock someone else holds: short at first (most writes take a
// few milliseconds), then every 2 ms.
void PauseBeforeLooking(int look) {
  static constexpr int kMicroseconds[] = {100, 200, 500, 1000};
  std::this_thread::sleep_for(std::chrono::microseconds(look < 4 ? kMicroseconds[look] : 2000));
}

}  // namespace

namespace detail {

// The order in which the connections of this engine take a database's write lock, kept in a
// file beside it ("<file>-queue", owner-only) with two open-file-description locks: the turn
// (byte 0) and the gate (byte 1). A connection about to write takes the turn, then the gate,
// and gives the turn back; it keeps the gate until its write transaction ends. Whoever holds
// the turn is the only one waiting at the gate, so a connection that has just written and wants
// to write again must first wait for the turn, after the one already waiting: writers alternate
// instead of one taking the lock again and again while another waits out its time-out (SQLite's
// own busy handler sleeps ever longer and misses the moments the lock is free). The locks
// belong to this connection's own descriptor of the queue file, which is never the database's:
// the kernel drops them when the process ends, however it ends.
class WriteQueue {
 public:
  static std::unique_ptr<WriteQueue> For(const std::string& database) {
    const int fd = ::open((database + "-queue").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;  // a folder this user cannot write: SQLite's lock alone orders the writers
    return std::unique_ptr<WriteQueue>(new WriteQueue(fd));
  }
  ~WriteQueue() { ::close(fd_); }
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;

  bool Held() const { return held_; }
  // Takes the gate before `deadline`; false when the time is up first.
  bool Take(int64_t deadline) {
    if (held_) return true;
    if (!Wait(kTurn, deadline)) return false;
    const bool gate = Wait(kGate, deadline);
    Unlock(kTurn);
    held_ = gate;
    return gate;
  }
  void Give() {
    if (!held_) return;
    Unlock(kGate);
    held_ = false;
  }

 private:
  static constexpr off_t kTurn = 0, kGate = 1;
  explicit WriteQueue(int fd) : fd_(fd) {}
  int Set(off_t byte, short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = byte;
    l.l_len = 1;
    return ::fcntl(fd_, F_OFD_SETLK, &l);
  }
  bool TryLock(off_t byte) {
    if (Set(byte, F_WRLCK) == 0) return true;
    // A file system that keeps no such locks orders nobody: the write lock alone does.
    return errno != EAGAIN && errno != EACCES && errno != EINTR;
  }
  void Unlock(off_t byte) { Set(byte, F_UNLCK); }
  bool Wait(off_t byte, int64_t deadline) {
    for (int look = 0;; ++look) {
      if (TryLock(byte)) return true;
      if (NowUs() >= deadline) return false;
      PauseBeforeLooking(look);
    }
  }

  int fd_;
  bool held_ = false;
};

}  // namespace detail

int Session::DefaultBusyTimeout() {
  if (const char* text = std::getenv("KOLBRITE_BUSY_TIMEOUT_MS")) {
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && ms >= 0 && ms <= 3600000) return static_cast<int>(ms);
  }
  return 5000;
}

int Session::BusyTimeout() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return busyTimeoutMs_;
}

void Session::SetBusyTimeout(int ms) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  busyTimeoutMs_ = ms < 0 ? 0 : ms;
}

// SQLite meets a lock another connection holds: waits for it, looking often, until the wait's
// end. A statement outside a transaction that meets another writer takes its turn in the queue
// first (a transaction this engine opens has it already).
int Session::BusyHandler(void* p, int count) {
  auto* s = static_cast<Session*>(p);
  const int64_t now = NowUs();
  if (count == 0) s->busyUntil_ = s->waitUntil_ ? s->waitUntil_ : now + int64_t{s->busyTimeoutMs_} * 1000;
  if (now >= s->busyUntil_) return 0;
  if (s->queue_ && !s->queue_->Held() && sqlite3_get_autocommit(s->db_)) {
    // The writer before has ended once the turn came: look again at once.
    return s->queue_->Take(s->busyUntil_) ? 1 : 0;
  }
  PauseBeforeLooking(count);
  return 1;
}

void Session::BeginImmediate() {
  waitUntil_ = NowUs() + int64_t{busyTimeoutMs_} * 1000;
  if (queue_ && !queue_->Take(waitUntil_)) {
    waitUntil_ = 0;
    Fail(SQLITE_BUSY, "database is locked", "BEGIN IMMEDIATE");
  }
  try {
    RunCached("BEGIN IMMEDIATE");
  } catch (...) {
    waitUntil_ = 0;
    throw;
  }
  waitUntil_ = 0;
}

void Session::EndWriteTurn() {
  if (queue_ && queue_->Held() && sqlite3_get_autocommit(db_)) queue_->Give();
}

std::unique_ptr<Session> Session::Open(const std::string& path, std::shared_ptr<Dialect> dialect,
                                       const std::string& user) {
  std::unique_ptr<Session> s(new Session());
  s->path_ = path;
  s->user_ = user;
  // No SQLite connection mutex: the session lock orders every use of the connection.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
  CheckDatabasePath(path);
  CreateOwnerOnlyFile(path);
  int rc = sqlite3_open_v2(path.c_str(), &s->db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = s->db_ ? sqlite3_errmsg(s->db_) : sqlite3_errstr(rc);
    throw EDatabaseError("Unable to open database \"" + path + "\": " + message, rc);
  }
  sqlite3_extended_result_codes(s->db_, 1);
  s->busyTimeoutMs_ = DefaultBusyTimeout();
  sqlite3_busy_handler(s->db_, &Session::BusyHandler, s.get());
  const char* file = sqlite3_db_filename(s->db_, "main");
  if (file && *file) {
    // Before the journals are opened: new ones take the database file's own mode.
    const std::string main = file;
    MakeOwnerOnly(main);
    for (const char* suffix : kSideFiles) MakeOwnerOnly(main + suffix);
    s->queue_ = detail::WriteQueue::For(main);
    s->ExecuteRaw("PRAGMA journal_mode=WAL");
  }
  s->dialect_ = std::move(dialect);
  if (s->dialect_) s->dialect_->Attach(*s);
  return s;
}

Session::~Session() {
  while (Statement* st = idleStatements_) {
    idleStatements_ = st->nextIdle_;
    st->~Statement();
    ::operator delete(st);
  }
  for (auto& entry : lru_) sqlite3_finalize(entry.stmt);
  lru_.clear();
  cache_.clear();
  if (db_) sqlite3_close_v2(db_);
}

std::string Session::UserName() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return user_;
}

void Session::SetUserName(const std::string& user) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  user_ = user;
}

Variant Session::State(const std::string& key) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = state_.find(key);
  return it == state_.end() ? Variant() : it->second;
}

void Session::SetState(const std::string& key, Variant value) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  state_[key] = std::move(value);
}

bool Session::InTransaction() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return sqlite3_get_autocommit(db_) == 0;
}

void Session::StartTransaction() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (InTransaction()) throw EDatabaseError("A transaction is already active");
  BeginImmediate();
}

namespace {

void RunAll(std::vector<std::function<void()>>& work) {
  std::exception_ptr first;
  for (auto& w : work) {
    try {
      w();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace

void Session::Commit() {
  std::vector<std::function<void()>> after;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!InTransaction()) return;
    RunCached("COMMIT");
    savepointDepth_ = 0;
    implicitDepth_ = 0;
    ++txGen_;
    after.swap(afterCommit_);
  }
  RunOutsideTransaction();
  // Outside the lock: the work may hand the session to a worker thread.
  RunAll(after);
}

void Session::Rollback() {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    afterCommit_.clear();
    if (InTransaction()) {
      RunCached("ROLLBACK");
      savepointDepth_ = 0;
      implicitDepth_ = 0;
      ++txGen_;
    }
  }
  RunOutsideTransaction();
}

void Session::OutsideTransaction(std::function<void()> work) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (InTransaction()) {
    outsideTransaction_.push_back(std::move(work));
    return;
  }
  // What an earlier transaction left waiting (one the engine gave up on its own) goes first.
  RunOutsideTransaction();
  try {
    work();
  } catch (...) {
  }
}

void Session::RunOutsideTransaction() {
  std::vector<std::function<void()>> waiting;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    waiting.swap(outsideTransaction_);
  }
  // Each one checks again: another thread may have opened a transaction meanwhile.
  for (auto& w : waiting) OutsideTransaction(std::move(w));
}

void Session::AfterCommit(std::function<void()> work) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (InTransaction()) {
      afterCommit_.push_back(std::move(work));
      return;
    }
  }
  std::vector<std::function<void()>> now;
  now.push_back(std::move(work));
  RunAll(now);
}

UnitOfWork::UnitOfWork(Session& session) : session_(session) {
  std::lock_guard<std::recursive_mutex> lock(session_.Mutex());
  if (!session_.InTransaction()) {
    session_.StartTransaction();
    opened_ = true;
  }
}

UnitOfWork::~UnitOfWork() {
  if (opened_ && !done_) {
    try {
      session_.Rollback();
    } catch (...) {
    }
  }
}

void UnitOfWork::Commit() {
  if (done_) return;
  done_ = true;
  if (!opened_) return;
  try {
    session_.Commit();
  } catch (...) {
    // A COMMIT that failed leaves the transaction open: undo it (errors of the work after a
    // commit that succeeded leave nothing open).
    if (session_.InTransaction()) session_.Rollback();
    throw;
  }
}

void UnitOfWork::Rollback() {
  if (done_) return;
  done_ = true;
  if (opened_) session_.Rollback();
}

int Session::BeginSavepoint(bool lockFirst) {
  int depth = savepointDepth_ + 1;
  if (lockFirst && !InTransaction()) {
    // The outermost savepoint opens the transaction with the write lock taken first: a
    // transaction that read before its first write could not take the lock later (the engine
    // refuses such an upgrade at once, without waiting out the busy time-out, whenever another
    // connection writes meanwhile).
    BeginImmediate();
    try {
      RunCached("SAVEPOINT kb_sp" + std::to_string(depth));
    } catch (...) {
      RunCached("ROLLBACK");
      throw;
    }
    savepointDepth_ = depth;
    implicitDepth_ = depth;
    return depth;
  }
  RunCached("SAVEPOINT kb_sp" + std::to_string(depth));
  savepointDepth_ = depth;
  return depth;
}

void Session::EndSavepoint(int depth, uint64_t gen, bool ok) {
  if (gen != txGen_ || depth > savepointDepth_) return;  // a commit or rollback ended it
  savepointDepth_ = depth - 1;
  if (sqlite3_get_autocommit(db_)) {
    // SQLite gave the whole transaction up (disk full, I/O error): nothing is left to end.
    savepointDepth_ = 0;
    implicitDepth_ = 0;
    ++txGen_;
    return;
  }
  std::string name = "kb_sp" + std::to_string(depth);
  if (depth == implicitDepth_) {
    // The savepoint that opened the transaction ends it.
    implicitDepth_ = 0;
    savepointDepth_ = 0;
    ++txGen_;
    if (!ok) {
      RunCached("ROLLBACK");
      return;
    }
    try {
      RunCached("RELEASE " + name);
      RunCached("COMMIT");
    } catch (...) {
      if (InTransaction()) RunCached("ROLLBACK");
      throw;
    }
    return;
  }
  if (!ok) {
    try {
      RunCached("ROLLBACK TO " + name);
    } catch (const EDatabaseError&) {
    }
  }
  RunCached("RELEASE " + name);
}

void Session::RunCached(const std::string& sqliteSql) {
  sqlite3_stmt* st = Acquire(sqliteSql);
  int rc = sqlite3_step(st);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::string message = sqlite3_errmsg(db_);
    int code = sqlite3_extended_errcode(db_);
    Release(sqliteSql, st);
    Fail(code, message, sqliteSql);
  }
  Release(sqliteSql, st);  // gives the turn back when this ended the transaction
}

sqlite3_stmt* Session::Acquire(const std::string& sqliteSql, std::shared_ptr<const Statement::Shape>* shape,
                               detail::CachedText** text) {
  auto it = cache_.find(sqliteSql);
  return Acquire(it == cache_.end() ? nullptr : &it->second, sqliteSql, shape, text);
}

sqlite3_stmt* Session::Acquire(detail::CachedText* entry, const std::string& sqliteSql,
                               std::shared_ptr<const Statement::Shape>* shape, detail::CachedText** text) {
  if (entry && !entry->idle.empty()) {
    auto cached = entry->idle.back();
    entry->idle.pop_back();
    ++entry->inUse;
    if (text) *text = entry;
    sqlite3_stmt* st = cached->stmt;
    if (shape) *shape = std::move(cached->shape);
    cached->shape.reset();
    spare_.splice(spare_.begin(), lru_, cached);
    return st;
  }
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, sqliteSql.c_str(), static_cast<int>(sqliteSql.size()),
                              SQLITE_PREPARE_PERSISTENT, &st, &tail);
  // A table the dialect makes on the connection's first use of it: made, then prepared again.
  if (rc == SQLITE_ERROR && dialect_ && dialect_->MakeMissingTable(*this, sqlite3_errmsg(db_)))
    rc = sqlite3_prepare_v3(db_, sqliteSql.c_str(), static_cast<int>(sqliteSql.size()),
                            SQLITE_PREPARE_PERSISTENT, &st, &tail);
  if (rc != SQLITE_OK) Fail(sqlite3_extended_errcode(db_), sqliteSql);
  if (tail && !OnlyTrailingNoise(tail)) {
    sqlite3_finalize(st);
    Fail(SQLITE_ERROR, "only one statement may be run at a time", sqliteSql);
  }
  if (!st) return nullptr;  // a text that is only comments
  if (!entry) {
    try {
      auto it = cache_.try_emplace(sqliteSql).first;
      entry = &it->second;
      entry->sql = &it->first;
    } catch (...) {
      sqlite3_finalize(st);
      throw;
    }
  }
  ++entry->inUse;
  if (text) *text = entry;
  return st;
}

void Session::Release(const std::string& sqliteSql, sqlite3_stmt* stmt,
                      std::shared_ptr<const Statement::Shape> shape) {
  if (stmt) Release(cache_.find(sqliteSql)->second, stmt, std::move(shape));  // kept while in use
}

void Session::Release(detail::CachedText& text, sqlite3_stmt* stmt,
                      std::shared_ptr<const Statement::Shape> shape, bool stepped) {
  if (!stmt) return;
  // A reset of a statement not stepped since its last one would change nothing.
  if (stepped) {
    sqlite3_reset(stmt);
    EndWriteTurn();  // a statement outside a transaction has ended its own
  }
  sqlite3_clear_bindings(stmt);
  // Full: the statement used least recently goes.
  if (lru_.size() >= kMaxCachedStatements) {
    auto oldest = std::prev(lru_.end());
    detail::CachedText& old = *oldest->text;
    old.idle.erase(std::find(old.idle.begin(), old.idle.end(), oldest));
    if (old.idle.empty() && old.inUse == 0) {
      for (const std::string* caller : old.callerTexts) {
        if (lastDialectText_ && &lastDialectText_->first == caller) lastDialectText_ = nullptr;
        dialectTexts_.erase(dialectTexts_.find(*caller));
      }
      cache_.erase(*old.sql);
    }
    sqlite3_finalize(oldest->stmt);
    oldest->shape.reset();
    spare_.splice(spare_.begin(), lru_, oldest);
  }
  --text.inUse;
  if (spare_.empty()) spare_.emplace_front();
  lru_.splice(lru_.begin(), spare_, spare_.begin());
  detail::CachedStatement& kept = lru_.front();
  kept.text = &text;
  kept.stmt = stmt;
  kept.shape = std::move(shape);
  text.idle.push_back(lru_.begin());
}

std::unique_ptr<Statement> Session::Prepare(const std::string& sql) {
  return PrepareNamed(sql);
}

std::unique_ptr<Statement> Session::Prepare(const char* sql) {
  if (!sql) return Prepare(std::string(sql));  // raises as std::string does
  return PrepareNamed(sql);
}

std::unique_ptr<Statement> Session::PrepareNamed(std::string_view sql) {
  // A failure names the statement as the caller wrote it, not its translation.
  try {
    return PrepareStatement(sql);
  } catch (EDatabaseError& e) {
    e.SetStatement(std::string(sql));
    throw;
  }
}

std::unique_ptr<Statement> Session::NewStatement(std::string_view sql) {
  Statement* kept = idleStatements_;
  if (!kept) return std::unique_ptr<Statement>(new Statement(*this, std::string(sql)));
  idleStatements_ = kept->nextIdle_;
  --idleStatementCount_;
  kept->nextIdle_ = nullptr;
  std::unique_ptr<Statement> st(kept);
  // In the room the object kept (no overlap: nobody else sees the text of a kept object).
  st->sql_.resize(sql.size());
  std::memcpy(st->sql_.data(), sql.data(), sql.size());
  return st;  // its shape is set by PrepareStatement
}

detail::CachedText* Session::TranslateStatement(Statement& st) {
  DialectTexts::value_type* kept = lastDialectText_;
  if (!kept || kept->first != st.sql_) {
    auto it = dialectTexts_.find(st.sql_);
    kept = it == dialectTexts_.end() ? nullptr : &*it;
  }
  if (kept && dialect_->StillTranslates(*kept->second.translation)) {
    lastDialectText_ = kept;
    st.translation_ = kept->second.translation;
    return kept->second.statements;
  }
  st.translation_ = dialect_->Translate(st.sql_);
  if (!kept || kept->second.translation != st.translation_) return nullptr;
  lastDialectText_ = kept;
  return kept->second.statements;
}

void Session::KeepDialectText(const std::string& sql, const std::shared_ptr<const Translation>& translation,
                              detail::CachedText& statements) {
  auto it = dialectTexts_.find(sql);
  if (it == dialectTexts_.end() || it->second.statements != &statements) {
    std::vector<const std::string*>& callers = statements.callerTexts;
    if (callers.size() >= kMaxCallerTexts) ForgetDialectText(*callers.front());
    callers.reserve(callers.size() + 1);
    if (it == dialectTexts_.end()) {
      it = dialectTexts_.try_emplace(sql).first;
    } else {
      std::vector<const std::string*>& before = it->second.statements->callerTexts;
      before.erase(std::find(before.begin(), before.end(), &it->first));
    }
    callers.push_back(&it->first);
    it->second.statements = &statements;
  }
  it->second.translation = translation;
  lastDialectText_ = &*it;
}

void Session::ForgetDialectText(const std::string& sql) {
  auto it = dialectTexts_.find(sql);
  std::vector<const std::string*>& callers = it->second.statements->callerTexts;
  callers.erase(std::find(callers.begin(), callers.end(), &it->first));
  if (lastDialectText_ == &*it) lastDialectText_ = nullptr;
  dialectTexts_.erase(it);
}

std::unique_ptr<Statement> Session::PrepareStatement(std::string_view sql) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::unique_ptr<Statement> st = NewStatement(sql);
  detail::CachedText* known = nullptr;  // the cache entry kept with the translation
  if (dialect_) {
    known = TranslateStatement(*st);
    st->kind_ = st->translation_->kind;
    st->sqliteSql_ = st->translation_->bindSql.empty() ? &st->translation_->sql : &st->translation_->bindSql;
  } else {
    st->sqliteSql_ = &st->sql_;
    size_t pos = 0;
    std::string word = NextWord(st->sql_, pos);
    std::string next = NextWord(st->sql_, pos);
    if (next == "TRANSACTION") next = NextWord(st->sql_, pos);
    if ((word == "COMMIT" || word == "END") && next.empty())
      st->kind_ = Translation::Kind::Commit;
    else if (word == "ROLLBACK" && next.empty())  // "ROLLBACK TO ..." stays SQLite's
      st->kind_ = Translation::Kind::Rollback;
    else
      st->kind_ = Translation::Kind::Other;
  }
  switch (st->kind_) {
    case Translation::Kind::Commit:
    case Translation::Kind::Rollback:
      st->shape_ = Statement::NoShape();
      return st;
    case Translation::Kind::Block: {
      auto shape = std::make_shared<Statement::Shape>();
      shape->paramNames = ParamNamesOf(*st->sqliteSql_);
      st->shape_ = std::move(shape);
      return st;
    }
    default:
      break;
  }
  std::shared_ptr<const Statement::Shape> cached;
  if (known) {
    st->stmt_ = Acquire(known, *st->sqliteSql_, &cached, &st->cachedText_);
  } else {
    auto it = cache_.find(*st->sqliteSql_);
    detail::CachedText* seen = it == cache_.end() ? nullptr : &it->second;
    st->stmt_ = Acquire(seen, *st->sqliteSql_, &cached, &st->cachedText_);
    // A text met again is kept for its next Prepare (not every one-off text built with literals).
    if (dialect_ && seen && st->stmt_) KeepDialectText(st->sql_, st->translation_, *seen);
  }
  st->Describe(std::move(cached));
  if (st->translation_ && !st->translation_->bindConversions.empty() && !st->MapConversions()) {
    // Conversions that name no parameter of their own are made in SQL.
    sqlite3_stmt* bound = st->stmt_;
    st->stmt_ = nullptr;
    if (bound) Release(*st->cachedText_, bound, std::move(st->shape_));
    st->conversions_.clear();
    st->shape_ = Statement::NoShape();
    st->sqliteSql_ = &st->translation_->sql;
    st->stmt_ = Acquire(*st->sqliteSql_, &cached, &st->cachedText_);
    st->Describe(std::move(cached));
  }
  st->MapNumberParams();
  if (!dialect_ && st->stmt_)
    st->kind_ = sqlite3_column_count(st->stmt_) > 0 ? Translation::Kind::Query
                : st->shape_->readOnly              ? Translation::Kind::Other
                                                    : Translation::Kind::Dml;
  return st;
}

int64_t Session::Execute(const std::string& sql, const ParamValues& params) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return Prepare(sql)->Execute(params);
}

void Session::Atomically(const std::function<void()>& work) {
  Savepoint savepoint(*this);
  ++atomic_;
  try {
    work();
  } catch (...) {
    --atomic_;
    throw;  // the savepoint undoes it
  }
  --atomic_;
  savepoint.Release();
}

Savepoint::Savepoint(Session& session) : session_(session), lock_(session.mutex_) {
  // Without an open transaction the savepoint is the transaction: its release commits.
  outermost_ = !session_.InTransaction();
  gen_ = session_.txGen_;
  queued_ = session_.afterCommit_.size();
  depth_ = session_.BeginSavepoint();
}

Savepoint::~Savepoint() {
  if (done_) return;
  try {
    session_.EndSavepoint(depth_, gen_, false);
  } catch (...) {
  }
  // The rows this work was for are gone: so is the work registered for them.
  auto& after = session_.afterCommit_;
  if (!session_.InTransaction())
    after.clear();
  else if (gen_ == session_.txGen_ && after.size() > queued_)
    after.resize(queued_);
  if (outermost_ && !session_.InTransaction()) {
    try {
      session_.RunOutsideTransaction();
    } catch (...) {
    }
  }
}

void Savepoint::Release() {
  if (done_) return;
  session_.EndSavepoint(depth_, gen_, true);  // a release that fails is undone by the destructor
  done_ = true;
  if (outermost_ && !session_.InTransaction()) {
    std::vector<std::function<void()>> after;
    after.swap(session_.afterCommit_);
    lock_.unlock();
    session_.RunOutsideTransaction();
    RunAll(after);
  }
}

void Session::ExecuteRaw(const std::string& sqliteSql) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sqliteSql.c_str(), nullptr, nullptr, &err);
  EndWriteTurn();
  if (rc != SQLITE_OK) {
    std::string message = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    Fail(sqlite3_extended_errcode(db_), message, sqliteSql);
  }
}

void Session::Fail(int code, const std::string& sql) const {
  std::string message;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    message = sqlite3_errmsg(db_);
  }
  Fail(code, message, sql);
}

void Session::Fail(int code, const std::string& message, const std::string& sql) const {
  std::string text = dialect_ ? dialect_->ErrorMessage(code, message, sql) : message;
  EDatabaseError error(text, code);
  error.SetStatement(sql);
  throw error;
}

}  // namespace db
