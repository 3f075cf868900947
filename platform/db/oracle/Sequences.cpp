#include "db/oracle/Sequences.h"

#include "db/Session.h"

#include <sqlite3.h>

#include <unistd.h>

#include <cmath>

#include "db/EDatabaseError.h"

namespace db::oracle {

namespace {

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, std::weak_ptr<SequenceStore>>& Registry() {
  static std::map<std::string, std::weak_ptr<SequenceStore>> r;
  return r;
}

[[noreturn]] void NoSequence() {
  throw EDatabaseError("ORA-02289: sequence does not exist");
}

// A failure of the side file: busy (another process reserving its block past the time-out) as
// any busy database reads.
[[noreturn]] void StoreFailed(sqlite3* db, const std::string& message) {
  const int code = sqlite3_extended_errcode(db);
  if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
    throw EDatabaseError("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired",
                         code);
  throw EDatabaseError("ORA-02289: sequence store failed: " + message);
}

// One statement with its bindings, finalized on every path.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) Fail();
  }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt& Text(int i, const std::string& s) {
    sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Real(int i, double v) {
    sqlite3_bind_double(st_, i, v);
    return *this;
  }
  bool Step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }
  double Col(int i) const { return sqlite3_column_double(st_, i); }
  [[noreturn]] void Fail() const { StoreFailed(db_, sqlite3_errmsg(db_)); }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

// The step after `last`, or an error past the limit (with CYCLE: back to the other end).
double Advance(const SequenceDef& def, double last, bool started) {
  if (!started) return def.start;
  double next = last + def.increment;
  if ((def.increment > 0 && next > def.maxValue) || (def.increment < 0 && next < def.minValue)) {
    if (!def.cycle) throw EDatabaseError("ORA-08004: sequence exceeds MAXVALUE and cannot be instantiated");
    next = def.increment > 0 ? def.minValue : def.maxValue;
  }
  return next;
}

}  // namespace

std::shared_ptr<SequenceStore> SequenceStore::For(const std::string& file, const std::string& key) {
  std::string id = !file.empty() ? "file:" + file : (!key.empty() ? "mem:" + key : "");
  std::lock_guard<std::mutex> lock(RegistryMutex());
  if (!id.empty()) {
    auto it = Registry().find(id);
    if (it != Registry().end())
      if (auto store = it->second.lock()) return store;
  }
  std::shared_ptr<SequenceStore> store(new SequenceStore());
  // The side file is opened when a sequence is first used: most sessions never use one.
  if (!file.empty()) store->path_ = file + "-seq";
  if (!id.empty()) Registry()[id] = store;
  return store;
}

SequenceStore::~SequenceStore() {
  if (db_) sqlite3_close_v2(db_);
}

void SequenceStore::Exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err ? err : "error";
    sqlite3_free(err);
    StoreFailed(db_, message);
  }
}

bool SequenceStore::InFile() {
  // A child process (fork) neither hands out its parent's reserved values nor uses its parent's
  // connection (left open: closing it here could disturb the parent's).
  if (db_ && pid_ != static_cast<long>(getpid())) {
    db_ = nullptr;
    reserved_.clear();
  }
  if (!db_ && !path_.empty()) {
    OpenFile(path_);
    pid_ = static_cast<long>(getpid());
  }
  return db_ != nullptr;
}

void SequenceStore::OpenFile(const std::string& path) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  CheckDatabasePath(path);
  CreateOwnerOnlyFile(path);
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "cannot open";
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    throw EDatabaseError("ORA-02289: sequence store \"" + path + "\" cannot be opened: " + message);
  }
  sqlite3_busy_timeout(db_, 10000);
  // Every draw reaches the disk before its value is handed out.
  Exec("PRAGMA journal_mode=WAL");
  Exec("PRAGMA synchronous=FULL");
  Exec(
      "CREATE TABLE IF NOT EXISTS sequences (name TEXT PRIMARY KEY, last_value REAL, started INTEGER, "
      "start_value REAL, increment REAL, min_value REAL, max_value REAL, cycle INTEGER)");
}

void SequenceStore::Create(const std::string& name, const SequenceDef& def) {
  std::lock_guard<std::mutex> lock(mutex_);
  const char* used = "ORA-00955: name is already used by an existing object";
  if (!InFile()) {
    if (memory_.count(name)) throw EDatabaseError(used);
    memory_[name] = Entry{def, 0, false};
    return;
  }
  reserved_.erase(name);
  Stmt find(db_, "SELECT 1 FROM sequences WHERE name = ?");
  if (find.Text(1, name).Step()) throw EDatabaseError(used);
  Stmt ins(db_,
           "INSERT INTO sequences (name, last_value, started, start_value, increment, min_value, max_value, "
           "cycle) "
           "VALUES (?, 0, 0, ?, ?, ?, ?, ?)");
  ins.Text(1, name).Real(2, def.start).Real(3, def.increment).Real(4, def.minValue).Real(5, def.maxValue);
  ins.Real(6, def.cycle ? 1 : 0).Step();
}

void SequenceStore::Drop(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!InFile()) {
    if (!memory_.erase(name)) NoSequence();
    return;
  }
  reserved_.erase(name);
  Stmt del(db_, "DELETE FROM sequences WHERE name = ?");
  del.Text(1, name).Step();
  if (sqlite3_changes(db_) == 0) NoSequence();
}

bool SequenceStore::Exists(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!InFile()) return memory_.count(name) > 0;
  Stmt find(db_, "SELECT 1 FROM sequences WHERE name = ?");
  return find.Text(1, name).Step();
}

double SequenceStore::Next(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!InFile()) {
    auto it = memory_.find(name);
    if (it == memory_.end()) NoSequence();
    Entry& e = it->second;
    e.last = Advance(e.def, e.last, e.started);
    e.started = true;
    return e.last;
  }
  if (auto it = reserved_.find(name); it != reserved_.end() && it->second.left > 0) {
    Reserved& r = it->second;
    r.last = Advance(r.def, r.last, true);
    --r.left;
    return r.last;
  }
  // One write transaction of the side file reserves the next block: other connections and
  // processes wait for it, and go on after the block.
  Exec("BEGIN IMMEDIATE");
  try {
    Stmt find(
        db_,
        "SELECT last_value, started, start_value, increment, min_value, max_value, cycle FROM sequences "
        "WHERE name = ?");
    if (!find.Text(1, name).Step()) NoSequence();
    SequenceDef def{find.Col(2), find.Col(3), find.Col(4), find.Col(5), find.Col(6) != 0};
    const double next = Advance(def, find.Col(0), find.Col(1) != 0);
    // The block ends early at MAXVALUE (MINVALUE going down) without CYCLE, and never wraps onto
    // its own first value.
    double last = next;
    int left = 0;
    while (left + 1 < kBlock) {
      double after = 0;
      try {
        after = Advance(def, last, true);
      } catch (const EDatabaseError&) {
        break;
      }
      if (after == next) break;
      last = after;
      ++left;
    }
    Stmt upd(db_, "UPDATE sequences SET last_value = ?, started = 1 WHERE name = ?");
    upd.Real(1, last).Text(2, name).Step();
    Exec("COMMIT");
    reserved_[name] = Reserved{def, next, left};
    return next;
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace db::oracle
