#include "db/oracle/OracleDialect.h"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>

#include "db/EDatabaseError.h"
#include "db/Session.h"
#include "db/oracle/Functions.h"
#include "db/oracle/Packages.h"
#include "db/oracle/Plsql.h"
#include "db/oracle/SqlLexer.h"
#include "db/oracle/TableFunctions.h"
#include "db/oracle/Translator.h"

namespace db::oracle {

namespace {

constexpr size_t kMaxCachedTranslations = 4096;

std::string Quoted(const std::string& s) {
  return QuoteText(s, '\'');
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// "VESKA_VEN.ENTIDADE.ATIVA" -> "VESKA_VEN"."ENTIDADE"."ATIVA"
std::string OracleName(const std::string& dotted) {
  std::string out = "\"";
  for (char c : dotted) {
    if (c == '.')
      out += "\".\"";
    else
      out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out + "\"";
}

std::string FirstWord(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size() && !std::isalpha(static_cast<unsigned char>(sql[i]))) {
    if (sql.compare(i, 2, "/*") == 0) {
      size_t e = sql.find("*/", i + 2);
      i = e == std::string::npos ? sql.size() : e + 2;
    } else if (sql.compare(i, 2, "--") == 0) {
      size_t e = sql.find('\n', i);
      i = e == std::string::npos ? sql.size() : e;
    } else {
      ++i;
    }
  }
  std::string w;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
    w += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
  return w;
}

// "COLUMN" when the table has a column of exactly that name (letter case included), else "".
std::string ExactColumn(sqlite3* db, const std::string& table, const std::string& column) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2", -1, &st, nullptr) !=
      SQLITE_OK)
    return std::string();
  sqlite3_bind_text(st, 1, table.c_str(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, column.c_str(), static_cast<int>(column.size()), SQLITE_TRANSIENT);
  const bool found = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  return found ? "COLUMN" : std::string();
}

// The number of columns of a table as text ("" when there is no such table).
std::string ColumnCount(sqlite3* db, const std::string& table) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info(?1)", -1, &st, nullptr) != SQLITE_OK)
    return std::string();
  sqlite3_bind_text(st, 1, table.c_str(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
  std::string out;
  if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) > 0)
    out = std::to_string(sqlite3_column_int64(st, 0));
  sqlite3_finalize(st);
  return out;
}

}  // namespace

std::shared_ptr<OracleDialect> OracleDialect::Create() {
  return std::shared_ptr<OracleDialect>(new OracleDialect());
}

void OracleDialect::Attach(Session& session) {
  sqlite3* db = session.Handle();
  auto* ctx = new ConnectionContext();
  ctx->session = &session;
  ctx->db = db;
  ctx->nls = &nls_;
  const char* file = sqlite3_db_filename(db, "main");
  std::string path = file ? file : "";
  std::string key =
      path.empty() && session.Path() != ":memory:" && !session.Path().empty() ? session.Path() : "";
  ctx->sequences = SequenceStore::For(path, key);
  ctx->onClose = [this](ConnectionContext* c) {
    std::lock_guard<std::mutex> lock(contextsMutex_);
    contexts_.erase(c->db);
  };
  {
    std::lock_guard<std::mutex> lock(contextsMutex_);
    contexts_[db] = ctx;
  }
  // "x" is a name, never a text: a double-quoted name that names nothing is ORA-00904, as in Oracle.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  RegisterFunctions(db, ctx);
  RegisterTableFunctions(db, ctx);
  // Oracle compares LIKE patterns with the letter case.
  session.ExecuteRaw("PRAGMA case_sensitive_like = ON");
  // Tables whose rows belong to each session, kept in memory (a session's parameters, its
  // password among them, never reach a file). Each is made on the connection by the first
  // statement that names it (MakeMissingTable): making one costs SQLite as much as a few
  // statements, and most connections use one of them or none.
  session.ExecuteRaw("PRAGMA temp_store = MEMORY");
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, ddl FROM main.kb_temporary_tables", -1, &st, nullptr) ==
      SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const auto* ddl = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      if (name && ddl) ctx->sessionTables.emplace_back(name, ddl);
    }
  }
  sqlite3_finalize(st);
}

namespace {

// The session table of the connection named `table` (SQLite's letter case ignored), or null.
const std::pair<std::string, std::string>* SessionTable(const ConnectionContext& ctx,
                                                        const std::string& table) {
  for (const auto& t : ctx.sessionTables)
    if (sqlite3_stricmp(t.first.c_str(), table.c_str()) == 0) return &t;
  return nullptr;
}

}  // namespace

bool OracleDialect::MakeMissingTable(Session& session, const std::string& sqliteMessage) {
  static constexpr std::string_view kMissing = "no such table: ";
  if (sqliteMessage.compare(0, kMissing.size(), kMissing) != 0) return false;
  ConnectionContext* ctx = ContextOf(session.Handle());
  if (!ctx) return false;
  const auto* table = SessionTable(*ctx, sqliteMessage.substr(kMissing.size()));
  if (!table) return false;
  // Made inside the unit of work under way, if any: a rollback takes the table away with its
  // rows, and the next statement that names it makes it again.
  session.ExecuteRaw(table->second);
  return true;
}

ConnectionContext* OracleDialect::ContextOf(sqlite3* db) const {
  std::lock_guard<std::mutex> lock(contextsMutex_);
  auto it = contexts_.find(db);
  return it == contexts_.end() ? nullptr : it->second;
}

std::shared_ptr<const Translation> OracleDialect::Translate(const std::string& sql) {
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
      Touch(it->second);
      return it->second->second;
    }
  }
  // Declared column types come from the dialect's connection when it serves one session (a
  // dialect shared by several sessions would have to reach into another session's connection).
  sqlite3* db = nullptr;
  Session* owner = nullptr;
  {
    std::lock_guard<std::mutex> lock(contextsMutex_);
    if (contexts_.size() == 1) {
      db = contexts_.begin()->first;
      owner = contexts_.begin()->second->session;
    }
  }
  // Without a connection to ask, no types (the translation then assumes nothing of the columns).
  // An empty column asks whether the table exists ("TABLE", or "" when it does not), "*" how many
  // columns it has, a double quote and a name whether it has a column of exactly that name.
  ColumnTypes types;
  if (db)
    types = [this, db, owner](const std::string& table, const std::string& column) -> std::string {
      std::lock_guard<std::recursive_mutex> lock(owner->Mutex());
      if (column == "*") return ColumnCount(db, table);
      if (!column.empty() && column[0] == '"') return ExactColumn(db, table, column.substr(1));
      const char* decl = nullptr;
      auto metadata = [&] {
        return sqlite3_table_column_metadata(db, nullptr, table.c_str(),
                                             column.empty() ? nullptr : column.c_str(), &decl, nullptr,
                                             nullptr, nullptr, nullptr);
      };
      // A session table the connection has not made yet is made first: a statement is translated
      // with its columns whether or not it is the connection's first to name it.
      if (metadata() != SQLITE_OK) {
        ConnectionContext* ctx = ContextOf(db);
        const auto* made = ctx ? SessionTable(*ctx, table) : nullptr;
        if (!made) return std::string();
        owner->ExecuteRaw(made->second);
        if (metadata() != SQLITE_OK) return std::string();
      }
      if (column.empty()) return "TABLE";
      return decl ? decl : std::string();
    };
  std::shared_ptr<OracleTranslation> ot = TranslateSql(sql, types);
  std::shared_ptr<const Translation> t = ot;
  std::lock_guard<std::mutex> lock(cacheMutex_);
  // Two threads may have translated the same text: every caller gets the one kept.
  if (auto it = cache_.find(sql); it != cache_.end()) return it->second->second;
  // Statements built with literals would grow the cache without end: the least recently used goes.
  if (lru_.size() >= kMaxCachedTranslations) {
    cache_.erase(lru_.back().first);
    byTranslation_.erase(lru_.back().second.get());
    lru_.pop_back();
    if (lru_.empty()) mostRecent_.store(nullptr, std::memory_order_release);
  }
  lru_.emplace_front(sql, t);
  try {
    cache_.emplace(lru_.front().first, lru_.begin());
    byTranslation_.emplace(t.get(), lru_.begin());
  } catch (...) {
    cache_.erase(lru_.front().first);
    lru_.pop_front();
    mostRecent_.store(lru_.empty() ? nullptr : lru_.front().second.get(), std::memory_order_release);
    throw;
  }
  mostRecent_.store(t.get(), std::memory_order_release);
  if (ot->op.type != InternalOp::Type::None) {
    for (auto i = internal_.begin(); i != internal_.end();)
      i = i->second.expired() ? internal_.erase(i) : std::next(i);
    internal_[ot.get()] = ot;
  }
  return t;
}

void OracleDialect::Touch(CachedTranslations_::iterator entry) {
  if (entry == lru_.begin()) return;
  lru_.splice(lru_.begin(), lru_, entry);
  mostRecent_.store(entry->second.get(), std::memory_order_release);
}

bool OracleDialect::StillTranslates(const Translation& known) {
  // The first of the cache is not the one evicted next (the cache holds many), and another use of
  // it leaves the order as it is.
  if (mostRecent_.load(std::memory_order_acquire) == &known) return true;
  std::lock_guard<std::mutex> lock(cacheMutex_);
  auto it = byTranslation_.find(&known);
  if (it == byTranslation_.end()) return false;
  Touch(it->second);
  return true;
}

size_t OracleDialect::CachedTranslations() const {
  std::lock_guard<std::mutex> lock(cacheMutex_);
  return lru_.size();
}

void OracleDialect::AdjustBind(Variant& value) const {
  if (value.Type() == VarType::String && value.Bytes().empty()) value = Variant();
}

const Variant& OracleDialect::BindValue(const Variant& value, Variant& scratch) const {
  if (value.Type() != VarType::String || !value.Bytes().empty()) return value;
  scratch = Variant();
  return scratch;
}

ParamValues OracleDialect::ExecuteBlock(Session& session, const Translation& block,
                                        const ParamValues& params) {
  std::shared_ptr<const OracleTranslation> t;
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    auto it = internal_.find(&block);
    if (it != internal_.end()) t = it->second.lock();
  }
  if (!t || t.get() != &block) return plsql::ExecuteBlock(session, block.sql, params);
  const InternalOp& op = t->op;
  ConnectionContext* ctx = ContextOf(session.Handle());
  switch (op.type) {
    case InternalOp::Type::Script:
      for (const std::string& s : op.script) session.ExecuteRaw(s);
      break;
    case InternalOp::Type::CreateSequence: {
      if (!ctx) throw EDatabaseError("ORA-02289: sequence does not exist");
      SequenceDef def{op.start, op.increment, op.minValue, op.maxValue, op.cycle};
      ctx->sequences->Create(op.name, def);
      break;
    }
    case InternalOp::Type::DropSequence:
      if (!ctx) throw EDatabaseError("ORA-02289: sequence does not exist");
      ctx->sequences->Drop(op.name);
      ctx->currval.erase(op.name);
      break;
    case InternalOp::Type::SetRole: {
      PackageArgs args{Variant(op.text)};
      Packages::Instance().Call(session, "SYS.DBMS_SESSION.SET_ROLE", args);
      break;
    }
    case InternalOp::Type::TemporaryTable:
      session.ExecuteRaw(op.text);
      if (ctx && !SessionTable(*ctx, op.name)) ctx->sessionTables.emplace_back(op.name, op.text);
      session.ExecuteRaw(
          "CREATE TABLE IF NOT EXISTS main.kb_temporary_tables (name TEXT PRIMARY KEY, ddl TEXT)");
      session.ExecuteRaw("INSERT OR REPLACE INTO main.kb_temporary_tables (name, ddl) VALUES (" +
                         Quoted(op.name) + ", " + Quoted(op.text) + ")");
      break;
    case InternalOp::Type::None:
      break;
  }
  return {};
}

std::string OracleDialect::ErrorMessage(int sqliteCode, const std::string& m, const std::string& sql) const {
  if (StartsWith(m, "ORA-") || StartsWith(m, "PLS-")) return m;
  int primary = sqliteCode & 0xFF;
  auto after = [&](const char* prefix) { return m.substr(std::string(prefix).size()); };
  if (StartsWith(m, "no such table: ")) {
    // A three-part name in FROM is a table function that is not registered.
    const std::string name = after("no such table: ");
    if (std::count(name.begin(), name.end(), '.') == 2)
      return "ORA-00904: " + OracleName(name) + ": invalid identifier";
    return "ORA-00942: table or view does not exist";
  }
  if (StartsWith(m, "no such column: ")) {
    // A name the statement wrote in double quotes keeps its case.
    const std::string name = after("no such column: ");
    if (name.find('.') == std::string::npos && sql.find("\"" + name + "\"") != std::string::npos)
      return "ORA-00904: \"" + name + "\": invalid identifier";
    return "ORA-00904: " + OracleName(name) + ": invalid identifier";
  }
  if (StartsWith(m, "no such function: "))
    return "ORA-00904: " + OracleName(after("no such function: ")) + ": invalid identifier";
  if (StartsWith(m, "wrong number of arguments to function "))
    return "ORA-00909: invalid number of arguments";
  if (StartsWith(m, "NOT NULL constraint failed: "))
    return "ORA-01400: cannot insert NULL into (" + OracleName(after("NOT NULL constraint failed: ")) + ")";
  if (StartsWith(m, "UNIQUE constraint failed: ") || StartsWith(m, "PRIMARY KEY constraint failed"))
    return "ORA-00001: unique constraint (" + m.substr(m.find(": ") + 2) + ") violated";
  if (StartsWith(m, "FOREIGN KEY constraint failed"))
    return FirstWord(sql) == "DELETE" ? "ORA-02292: integrity constraint violated - child record found"
                                      : "ORA-02291: integrity constraint violated - parent key not found";
  if (StartsWith(m, "CHECK constraint failed: "))
    return "ORA-02290: check constraint (" + after("CHECK constraint failed: ") + ") violated";
  if (StartsWith(m, "ambiguous column name: ")) return "ORA-00918: column ambiguously defined";
  if (StartsWith(m, "duplicate column name: "))
    return "ORA-01430: column being added already exists in table";
  if (m.find("already exists") != std::string::npos)
    return "ORA-00955: name is already used by an existing object";
  if (m.find("syntax error") != std::string::npos || StartsWith(m, "incomplete input") ||
      StartsWith(m, "unrecognized token"))
    return "ORA-00933: SQL command not properly ended";
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    return "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired";
  if (StartsWith(m, "misuse of aggregate") || StartsWith(m, "misuse of window"))
    return "ORA-00934: group function is not allowed here";
  if (StartsWith(m, "a GROUP BY clause is required") || m.find("GROUP BY") != std::string::npos)
    return "ORA-00979: not a GROUP BY expression";
  return "ORA-00600: internal error code, arguments: [" + m + "]";
}

}  // namespace db::oracle
