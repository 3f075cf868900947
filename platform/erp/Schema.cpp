#include "erp/Schema.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

#include <sqlite3.h>

#include <cctype>

#include "db/Session.h"
#include "db/oracle/PlsqlLexer.h"

namespace erp {

namespace {

int FileNumber(const std::string& name) {
  size_t slash = name.rfind('/');
  return std::atoi(name.c_str() + (slash == std::string::npos ? 0 : slash + 1));
}

bool StartsBlock(const std::vector<db::plsql::Token>& t, size_t k) {
  if (t[k].Is("BEGIN") || t[k].Is("DECLARE")) return true;
  if (!t[k].Is("CREATE")) return false;
  size_t i = k + 1;
  if (t[i].Is("OR") && t[i + 1].Is("REPLACE")) i += 2;
  return t[i].Is("TRIGGER") || t[i].Is("PROCEDURE") || t[i].Is("FUNCTION") || t[i].Is("PACKAGE");
}

// A "/" token alone on its line.
bool LoneSlash(const std::string& text, const db::plsql::Token& tok) {
  if (!tok.Is("/")) return false;
  size_t b = text.rfind('\n', tok.pos);
  b = b == std::string::npos ? 0 : b + 1;
  size_t e = text.find('\n', tok.end);
  if (e == std::string::npos) e = text.size();
  for (size_t i = b; i < e; ++i)
    if (i != tok.pos && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') return false;
  return true;
}

bool IsCreateSequence(const std::string& statement) {
  auto t = db::plsql::Tokenize(statement);
  return t[0].Is("CREATE") && t[1].Is("SEQUENCE");
}

bool IsCreate(const std::string& statement, const char* what) {
  auto t = db::plsql::Tokenize(statement);
  size_t i = 1;
  if (t[i].Is("UNIQUE")) ++i;
  return t[0].Is("CREATE") && t[i].Is(what);
}

bool IsAlterAdd(const std::string& statement) {
  auto t = db::plsql::Tokenize(statement);
  if (!t[0].Is("ALTER") || !t[1].Is("TABLE")) return false;
  for (size_t i = 2; t[i].type != db::plsql::TokType::End; ++i)
    if (t[i].Is("ADD")) return true;
  return false;
}

std::vector<std::string> Columns(db::Session& s, const std::string& table) {
  std::vector<std::string> out;
  sqlite3_stmt* st = nullptr;
  const std::string sql = "SELECT name FROM pragma_table_info(?1)";
  if (sqlite3_prepare_v2(s.Handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
  sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(st) == SQLITE_ROW)
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  return out;
}

std::string Quoted(const std::string& name) {
  std::string q = "\"";
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// A CREATE TABLE for a table another file already made: the table gets the columns it lacks (the
// ERP's objects are described by the files of several units; each describes what it uses). The
// statement is created under a scratch name to learn its columns as the dialect declares them.
void MergeTable(db::Session& s, const std::string& statement) {
  auto t = db::plsql::Tokenize(statement);
  size_t paren = 2;
  std::string name;
  while (t[paren].type != db::plsql::TokType::End && !t[paren].Is("("))
    name += statement.substr(t[paren].pos, t[paren].end - t[paren].pos), ++paren;
  if (t[paren].type == db::plsql::TokType::End)
    throw db::EDatabaseError("ORA-00955: name is already used by an existing object");
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const size_t dot = upper.find('.');
  const std::string scratch =
      (dot == std::string::npos ? std::string() : upper.substr(0, dot + 1)) + "KB_MERGE_SCRATCH";
  s.ExecuteRaw("DROP TABLE IF EXISTS " + Quoted(scratch));
  s.Execute(statement.substr(0, t[2].pos) + scratch + " " + statement.substr(t[paren].pos));
  std::vector<std::string> existing = Columns(s, upper);
  auto has = [&](const std::string& c) {
    return std::any_of(existing.begin(), existing.end(),
                       [&](const std::string& e) { return db::SameName(e, c); });
  };
  sqlite3_stmt* st = nullptr;
  const std::string sql = "SELECT name, type, dflt_value FROM pragma_table_info(?1)";
  if (sqlite3_prepare_v2(s.Handle(), sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, scratch.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> adds;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string col = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      if (has(col)) continue;
      std::string add = "ALTER TABLE " + Quoted(upper) + " ADD COLUMN " + Quoted(col);
      if (const unsigned char* type = sqlite3_column_text(st, 1))
        add += " " + std::string(reinterpret_cast<const char*>(type));
      if (const unsigned char* dflt = sqlite3_column_text(st, 2))
        add += " DEFAULT " + std::string(reinterpret_cast<const char*>(dflt));
      adds.push_back(add);
    }
    sqlite3_finalize(st);
    for (const auto& a : adds) s.ExecuteRaw(a);
  }
  s.ExecuteRaw("DROP TABLE IF EXISTS " + Quoted(scratch));
}

void EnsureVersionTable(db::Session& s) {
  s.ExecuteRaw("CREATE TABLE IF NOT EXISTS KB_SCHEMA_FILE (NAME TEXT NOT NULL PRIMARY KEY, APPLIED_AT TEXT)");
}

}  // namespace

std::vector<SchemaFile> SchemaFiles() {
  std::vector<SchemaFile> files = EmbeddedSchemaFiles();
  std::stable_sort(files.begin(), files.end(), [](const SchemaFile& a, const SchemaFile& b) {
    int na = FileNumber(a.name), nb = FileNumber(b.name);
    return na != nb ? na < nb : a.name < b.name;
  });
  return files;
}

std::vector<std::string> SplitScript(const std::string& text) {
  std::vector<std::string> out;
  auto t = db::plsql::Tokenize(text);
  size_t k = 0;
  while (t[k].type != db::plsql::TokType::End) {
    size_t start = k;
    if (t[k].Is(";")) {
      ++k;
      continue;
    }
    bool block = StartsBlock(t, k);
    size_t end = k;
    while (t[end].type != db::plsql::TokType::End && !(block ? LoneSlash(text, t[end]) : t[end].Is(";")))
      ++end;
    // A block keeps its final ";"; a plain statement ends before it.
    if (end > start) out.push_back(text.substr(t[start].pos, t[end - 1].end - t[start].pos));
    k = t[end].type == db::plsql::TokType::End ? end : end + 1;
  }
  return out;
}

std::vector<std::string> AppliedSchemaFiles(db::Session& s) {
  std::lock_guard<std::recursive_mutex> lock(s.Mutex());
  EnsureVersionTable(s);
  std::vector<std::string> names;
  // Read through SQLite itself: the record table is the stand-in's own.
  auto st = s.Prepare("SELECT NAME FROM KB_SCHEMA_FILE ORDER BY NAME");
  while (st->Step()) names.push_back(st->Column(0).AsString());
  return names;
}

bool SchemaUpToDate(sqlite3* db) {
  // The embedded paths in byte order (the record's index gives its rows in that order): each row
  // read either passes a path, which is then missing, or matches the next one.
  static const std::vector<std::string_view> wanted = [] {
    std::span<const char* const> names = EmbeddedSchemaFileNames();
    std::vector<std::string_view> v(names.begin(), names.end());
    if (!std::is_sorted(v.begin(), v.end())) std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }();
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT NAME FROM KB_SCHEMA_FILE ORDER BY NAME", -1, &st, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(st);
    return false;
  }
  size_t next = 0;
  int rc = SQLITE_ROW;
  while (next < wanted.size() && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (!text) continue;
    const std::string_view applied(text, static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    if (applied == wanted[next]) {
      ++next;
    } else if (applied > wanted[next]) {
      break;  // wanted[next] is not recorded
    }
  }
  sqlite3_finalize(st);
  return next == wanted.size() && (rc == SQLITE_ROW || rc == SQLITE_DONE);
}

bool SchemaUpToDate(db::Session& s) {
  std::lock_guard<std::recursive_mutex> lock(s.Mutex());
  return SchemaUpToDate(s.Handle());
}

int ApplySchema(db::Session& s) {
  return ApplySchema(s, SchemaFiles());
}

int ApplySchema(db::Session& s, const std::vector<SchemaFile>& files) {
  std::lock_guard<std::recursive_mutex> lock(s.Mutex());
  auto applied = AppliedSchemaFiles(s);
  std::set<std::string> done(applied.begin(), applied.end());
  int count = 0;
  for (const auto& file : files) {
    if (done.count(file.name)) continue;
    s.StartTransaction();
    try {
      // A ".sqlite.sql" file holds the engine's own SQL: the triggers the dialect has no form for.
      const std::string nativo = ".sqlite.sql";
      const bool engine = file.name.size() > nativo.size() &&
                          file.name.compare(file.name.size() - nativo.size(), nativo.size(), nativo) == 0;
      for (const auto& statement : SplitScript(file.text)) {
        try {
          if (engine)
            s.ExecuteRaw(statement);
          else
            s.Execute(statement);
        } catch (const db::EDatabaseError& e) {
          // Sequences live outside the transaction: after a failed attempt at this file its
          // sequences are already there, and the next attempt goes on past them.
          if (IsCreateSequence(statement) && e.Message().rfind("ORA-00955", 0) == 0) continue;
          // Several files may describe one object: a table gets the columns it lacks, a column
          // or index already there is kept.
          if (e.Message().rfind("ORA-00955", 0) == 0 && IsCreate(statement, "INDEX")) continue;
          if (e.Message().rfind("ORA-01430", 0) == 0 && IsAlterAdd(statement)) continue;
          if (e.Message().rfind("ORA-00955", 0) == 0 && IsCreate(statement, "TABLE")) {
            MergeTable(s, statement);
            continue;
          }
          throw db::EDatabaseError(file.name + ": " + e.Message(), e.SqliteCode());
        }
      }
      s.Execute("INSERT INTO KB_SCHEMA_FILE (NAME, APPLIED_AT) VALUES (:name, SYSDATE)",
                {{"name", file.name}});
      s.Commit();
    } catch (...) {
      s.Rollback();
      throw;
    }
    ++count;
  }
  return count;
}

}  // namespace erp
