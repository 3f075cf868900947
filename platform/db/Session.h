#pragma once
// One connection of the engine: an SQLite database with its transaction state, its user, the
// package state the server-side routines keep, and the lock that lets the GUI thread and the
// label threads share it (a worker's statements run in the same transaction and see the same
// uncommitted rows).
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/Dialect.h"
#include "db/EDatabaseError.h"
#include "db/Variant.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Session;
namespace detail {
struct CachedStatement;
struct CachedText;
class WriteQueue;
}  // namespace detail

// Case-insensitive (ASCII) comparison of names: parameters, fields, components.
bool SameName(const std::string& a, const std::string& b);

// Distinct names of the ":name" parameters of a text (outside literals, quoted names and
// comments), in order of first appearance, without the colon.
std::vector<std::string> ParamNamesOf(const std::string& sql);

// The declared column type of a schema ("NUMBER(10,2)", "VARCHAR2(40)", "DATE"...) as a field
// type; Unknown when the text says nothing we know. `size` receives the declared length of texts.
FieldType FieldTypeFromDecl(const char* decl, int* size = nullptr);

// One prepared statement of a session. Prepared statements are cached per text by the session
// and handed back when the Statement is destroyed. A Statement belongs to one thread at a time;
// every call that reaches the connection (bind, step, reset, column reads) takes the session lock.
class Statement {
 public:
  ~Statement();
  // Deleting a statement hands its prepared statement back and gives the object to its session,
  // which keeps a few for the next Prepare (a short lookup allocates nothing).
  void operator delete(Statement* st, std::destroying_delete_t);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Translation::Kind Kind() const { return kind_; }
  // The text as given to Prepare.
  const std::string& Sql() const { return sql_; }
  // Distinct parameter names in order of first appearance, without the colon, as written.
  const std::vector<std::string>& ParamNames() const { return shape_->paramNames; }

  // Binds values by name (case-insensitive); parameters without a value are bound to NULL.
  void Bind(const ParamValues& values);
  // Binds the parameter ParamNames()[index].
  void BindAt(size_t index, const Variant& value);
  // Binds ParamNames()[k] to *values[k] for every k < count, under one lock.
  void BindEach(const Variant* const* values, size_t count);
  void ClearBindings();

  // Runs the statement one step: true when a row is ready. A block, commit or rollback runs at
  // once and gives false. Raises EDatabaseError on failure.
  bool Step();
  // Makes the statement ready to run again (keeps the bindings).
  void Reset();
  // Binds, runs to the end and resets; returns the number of rows changed.
  int64_t Execute(const ParamValues& values = {});

  int ColumnCount() const { return static_cast<int>(shape_->columns.size()); }
  const std::string& ColumnName(int i) const { return shape_->columns[i].name; }
  // The translation's hint, else the declared type, else the current row's value type.
  FieldType ColumnType(int i) const;
  // The declared or hinted type alone (Unknown for expressions the dialect does not know).
  FieldType DeclaredType(int i) const { return shape_->columns[i].type; }
  // Declared length of a text column (0 when unknown).
  int ColumnSize(int i) const { return shape_->columns[i].size; }
  // The current row's value; a DATE column's day number comes back as Variant::DateTime.
  Variant Column(int i) const;
  void ColumnInto(int i, Variant& out) const;
  // Every column of the current row into out[0..ColumnCount()-1]; with `texts`, long texts and
  // blobs are kept there (see Variant::SetText).
  void ReadRow(Variant* out, TextStore* texts = nullptr) const;
  // Steps to the end, reading each row (as ReadRow) under one lock for the whole result; returns
  // the number of rows. row(context) gives the room for a row's values, not yet constructed: they
  // are constructed there (all of them, also when the read raises). Raises as Step.
  size_t ReadRows(Variant* (*row)(void* context), void* context, TextStore* texts = nullptr);

  // Rows changed by the last run.
  int64_t Changes() const { return changes_; }
  // The bind variables a block assigned (OUT parameters), by name.
  const ParamValues& OutValues() const { return outValues_; }

  // The prepared statement itself (whatever is done with it, it is reset when given back).
  sqlite3_stmt* Handle() const {
    handedOut_ = true;
    return stmt_;
  }
  Session& GetSession() const { return session_; }

 private:
  friend class Session;
  friend struct detail::CachedStatement;
  struct Column_ {
    std::string name;
    FieldType type = FieldType::Unknown;
    int size = 0;
  };
  // What Describe learns of a prepared statement. It never changes once made, so the session
  // keeps it with the prepared statement it cached, and the next Prepare of the text takes both.
  struct Shape {
    bool readOnly = true;
    std::vector<std::string> paramNames;
    std::vector<std::vector<int>> paramSlots;  // SQLite parameter indexes of each name
    std::vector<Column_> columns;
    std::shared_ptr<const Translation> translation;  // whose column hints the types took
    int reprepared = 0;  // the statement's re-preparations (schema changes) when it was learnt
  };
  Statement(Session& session, std::string sql);
  static const std::shared_ptr<const Shape>& NoShape();  // of a statement not prepared
  // Learns the shape of stmt_, or takes `cached` when it was learnt with this translation.
  void Describe(std::shared_ptr<const Shape> cached = nullptr);
  void EndStep(bool ok);
  bool StepLocked();                                    // Step of a plain statement, the session lock held
  void BindLocked(size_t index, const Variant& value);  // the session lock held
  void BindText(size_t index, const Variant& value, const Translation::BindConversion* conversion);
  void BindThrough(size_t index, const Translation::BindConversion& conversion, const Variant& value);
  void BindSlots(size_t index, const Variant& value);
  bool MapConversions();
  void NoteNumber(size_t index, const Variant& value);
  void MapNumberParams();
  void ChooseNumberText();
  void BindConverted(int slot, const std::string& conversionSql, const Variant& value);
  int CallDirect(const Translation::BindConversion& conversion, const Variant& value, Variant& adjusted);

  Session& session_;
  std::string sql_;
  const std::string* sqliteSql_ = nullptr;  // the translation's text, or sql_ without a dialect
  Translation::Kind kind_ = Translation::Kind::Other;
  std::shared_ptr<const Translation> translation_;
  sqlite3_stmt* stmt_ = nullptr;
  detail::CachedText* cachedText_ = nullptr;  // the session's cache entry of stmt_'s text
  std::shared_ptr<const Shape> shape_;        // never null
  // Per name: the SQL that converts a text bound to it (Translation::bindConversions), or null.
  std::vector<const Translation::BindConversion*> conversions_;
  // Per name: whether the translation compares it with a text column (Translation::numberBinds)
  // and whether it holds a number; how many do; whether stmt_ runs numberSql.
  static constexpr uint8_t kNumberParam = 1, kNumberBound = 2;
  std::vector<uint8_t> numberParams_;
  int numbersBound_ = 0;
  bool numberRun_ = false;
  ParamValues blockParams_;
  ParamValues outValues_;
  int64_t changes_ = 0;
  int64_t totalBefore_ = 0;         // the connection's change counter when the run began
  bool running_ = false;            // stepped since the last reset
  bool stepped_ = false;            // stmt_ stepped since its last sqlite3_reset (running or at its end)
  mutable bool handedOut_ = false;  // Handle() gave stmt_ out: its state is not known here
  int savepoint_ = 0;               // depth of this statement's savepoint, 0 when none
  uint64_t savepointGen_ = 0;
  Statement* nextIdle_ = nullptr;  // in the session's list of objects kept for the next Prepare
};

namespace detail {
// A prepared statement a session keeps while it is not in use, with the shape learnt of it.
struct CachedStatement {
  CachedText* text;  // its text's entry
  sqlite3_stmt* stmt;
  std::shared_ptr<const Statement::Shape> shape;
};
// A session's cache entry of one text: its statements not in use and how many are in use. The
// entry stays while one is in use, so that giving it back does not look the text up again.
struct CachedText {
  const std::string* sql = nullptr;  // the entry's key
  std::vector<std::list<CachedStatement>::iterator> idle;
  int inUse = 0;
  std::vector<const std::string*> callerTexts;  // the keys of the DialectText entries naming it
};
// A text as a caller gave it to a session with a dialect: the translation the dialect gave for it
// and the cache entry of the text SQLite runs for it (of the first statement Prepare takes), so
// that the next Prepare of the text finds both with one look-up.
struct DialectText {
  std::shared_ptr<const Translation> translation;
  CachedText* statements = nullptr;
};
}  // namespace detail

// Creates the database file at `path` owner-only (0600) when it does not exist yet (plain file
// paths only; ":memory:", URIs and the empty name are left to the engine).
void CreateOwnerOnlyFile(const std::string& path);

// Refuses a database (EDatabaseError naming the file and what it is) whose file, or one of the
// files kept beside it (SQLite's "-journal", "-wal" and "-shm", the write queue "-queue", the
// sequences' "-seq" with its journals), is anything but a regular file: a symbolic link (to a
// file or to nothing: a link is never followed), a FIFO, a device, a socket or a folder. A
// missing file passes (the engine makes it). A "file:" URI is checked by its path; ":memory:",
// the empty name and in-memory URIs name no file. Session::Open runs it before it opens or
// makes anything; a program runs it before it decides anything by what is at the path.
void CheckDatabasePath(const std::string& path);

class Session {
 public:
  // Opens one SQLite connection: a file path, ":memory:" or a "file:...?mode=memory&cache=shared"
  // URI. Files use the WAL journal; a file that does not exist yet is created owner-only (0600),
  // and its journal files take the same mode. An existing file of this user, and its journals
  // (-wal, -shm, -journal), lose any right of group and others. The dialect, when given, is
  // attached to the connection.
  static std::unique_ptr<Session> Open(const std::string& path, std::shared_ptr<Dialect> dialect = nullptr,
                                       const std::string& user = "");
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  sqlite3* Handle() const { return db_; }
  // Every use of the connection holds it (the connection has no mutex of its own).
  std::recursive_mutex& Mutex() const { return mutex_; }
  const std::string& Path() const { return path_; }
  Dialect* GetDialect() const { return dialect_.get(); }

  std::string UserName() const;
  void SetUserName(const std::string& user);

  // How long the session waits for the write lock (or anything else another connection holds)
  // before the statement fails with the busy error (ORA-00054): the environment variable
  // KOLBRITE_BUSY_TIMEOUT_MS when it holds a number, else 5 s. The connections of this engine on
  // one file take the write lock in turn, in the order they came to wait for it (the file's
  // "-queue" beside it): one that keeps writing, unit after unit, lets the others in between.
  int BusyTimeout() const;
  void SetBusyTimeout(int ms);
  static int DefaultBusyTimeout();

  // Per-session package state (current company and the like); Null when never set.
  Variant State(const std::string& key) const;
  void SetState(const std::string& key, Variant value);

  // Transactions. Outside a transaction every statement commits at once. Inside one, a failing
  // statement undoes only itself and the transaction stays open.
  bool InTransaction() const;
  void StartTransaction();  // EDatabaseError when one is already open
  void Commit();            // nothing to do without a transaction
  void Rollback();
  // Work for rows of the open transaction (label batches, pallet closes): runs on the committing
  // thread right after the commit succeeds, in the order given, and is dropped when the
  // transaction rolls back. Without an open transaction it runs at once (its rows are
  // committed). When some of it raises, the rest still runs and the first error goes on.
  void AfterCommit(std::function<void()> work);
  // Work that must not join a transaction another thread has open (whose rollback would undo
  // it): runs at once, holding the session's lock, when no transaction is open; otherwise right
  // after the open one ends, by commit or rollback, on the thread that ends it. It handles its
  // own errors (what it raises is dropped).
  void OutsideTransaction(std::function<void()> work);

  // A statement of the session's dialect (SQLite SQL when it has none).
  std::unique_ptr<Statement> Prepare(const std::string& sql);
  std::unique_ptr<Statement> Prepare(const char* sql);  // makes no std::string of a literal
  // Prepares, binds and runs one statement; returns the rows changed.
  int64_t Execute(const std::string& sql, const ParamValues& params = {});
  // Runs `work` as one unit: when it raises, everything it did is undone and the error goes on.
  // Its statements skip their own savepoints (the unit's savepoint covers them). Work registered
  // with AfterCommit inside it is dropped with it; without an open transaction it runs once the
  // unit is committed. Without an open transaction the unit takes the write lock before its
  // first statement (waiting out the busy time-out while another connection writes), so that its
  // reads and its writes see one state of the database.
  void Atomically(const std::function<void()>& work);
  // SQLite SQL, several statements allowed, no dialect: schema set-up and the dialect's needs.
  void ExecuteRaw(const std::string& sqliteSql);

  // Raises EDatabaseError for an SQLite failure, with the dialect's message.
  [[noreturn]] void Fail(int code, const std::string& sql) const;
  [[noreturn]] void Fail(int code, const std::string& message, const std::string& sql) const;

 private:
  friend class Statement;
  friend class Savepoint;
  Session() = default;
  std::unique_ptr<Statement> PrepareNamed(std::string_view sql);  // a failure names the text
  std::unique_ptr<Statement> PrepareStatement(std::string_view sql);
  // A Statement object for `sql`: one kept from an earlier Prepare, else a new one.
  std::unique_ptr<Statement> NewStatement(std::string_view sql);
  // Gives the statement its translation, from what the last Prepare of its text kept when the
  // dialect still translates the text so; returns the cache entry kept for it then (else null).
  detail::CachedText* TranslateStatement(Statement& st);
  // Keeps the translation of a caller's text and the cache entry of its statement for the next
  // Prepare of the text.
  void KeepDialectText(const std::string& sql, const std::shared_ptr<const Translation>& translation,
                       detail::CachedText& statements);
  void ForgetDialectText(const std::string& sql);
  // A prepared statement of the text (from the cache, with the shape kept with it, or new), and
  // the text's cache entry it is given back to (through `text` when asked for).
  sqlite3_stmt* Acquire(const std::string& sqliteSql,
                        std::shared_ptr<const Statement::Shape>* shape = nullptr,
                        detail::CachedText** text = nullptr);
  // The same from the text's entry when it is known (null: not in the cache).
  sqlite3_stmt* Acquire(detail::CachedText* entry, const std::string& sqliteSql,
                        std::shared_ptr<const Statement::Shape>* shape, detail::CachedText** text);
  void Release(const std::string& sqliteSql, sqlite3_stmt* stmt,
               std::shared_ptr<const Statement::Shape> shape = nullptr);
  // `stepped` false: the statement is known to be reset (not stepped since its last reset).
  void Release(detail::CachedText& text, sqlite3_stmt* stmt, std::shared_ptr<const Statement::Shape> shape,
               bool stepped = true);
  // Statement-level savepoints: Begin returns the depth, End releases or rolls back to it.
  // Without an open transaction the savepoint opens one, with the write lock taken first unless
  // `lockFirst` is false (work that writes nothing).
  int BeginSavepoint(bool lockFirst = true);
  void EndSavepoint(int depth, uint64_t gen, bool ok);
  void RunCached(const std::string& sqliteSql);
  // BEGIN IMMEDIATE after this session's turn at the write lock came, both within the busy
  // time-out (the busy error otherwise).
  void BeginImmediate();
  // Gives the turn at the write lock back once no transaction is open (after every statement
  // that may have ended one).
  void EndWriteTurn();
  static int BusyHandler(void* session, int count);

  sqlite3* db_ = nullptr;
  int busyTimeoutMs_ = 5000;
  // The end of the wait going on (a steady-clock count of microseconds; 0: none), which the
  // engine's busy handler honours.
  int64_t waitUntil_ = 0;
  int64_t busyUntil_ = 0;                      // the end of the busy handler's wait for the statement running
  std::unique_ptr<detail::WriteQueue> queue_;  // files only
  mutable std::recursive_mutex mutex_;
  std::string path_;
  std::shared_ptr<Dialect> dialect_;
  std::string user_;
  std::map<std::string, Variant> state_;
  // Prepared statements not in use, most recently used first, and by text (several may share one).
  // A text keeps its entry while a statement of it is in use, and the list's nodes are kept for
  // the next release (`spare_`): taking a statement and giving it back allocates nothing.
  using CachedStatements = std::list<detail::CachedStatement>;
  CachedStatements lru_, spare_;
  std::unordered_map<std::string, detail::CachedText> cache_;
  // With a dialect, by the text as the caller gave it: its translation and statements' entry; and
  // the one prepared last (a loop prepares one text over and over), found without hashing.
  using DialectTexts = std::unordered_map<std::string, detail::DialectText>;
  DialectTexts dialectTexts_;
  DialectTexts::value_type* lastDialectText_ = nullptr;
  // Statement objects given back, for the next Prepare (a list through Statement::nextIdle_).
  Statement* idleStatements_ = nullptr;
  size_t idleStatementCount_ = 0;
  int savepointDepth_ = 0;
  int implicitDepth_ = 0;  // the savepoint that opened the transaction (0: none did)
  int atomic_ = 0;
  uint64_t txGen_ = 0;  // changes whenever a commit or rollback ends every savepoint
  std::vector<std::function<void()>> afterCommit_;
  std::vector<std::function<void()>> outsideTransaction_;
  // Runs the work waiting for the end of a transaction (the session's lock not held).
  void RunOutsideTransaction();
};

// One unit of work on a session: opens a transaction, or joins the one already open. Commit
// commits only a transaction this unit opened (a joined unit leaves the outcome to its opener);
// an opened unit that goes out of scope uncommitted rolls back. Work for its rows goes through
// Session::AfterCommit, so it starts only after the outermost unit commits.
class UnitOfWork {
 public:
  explicit UnitOfWork(Session& session);
  ~UnitOfWork();
  UnitOfWork(const UnitOfWork&) = delete;
  UnitOfWork& operator=(const UnitOfWork&) = delete;

  bool Opened() const { return opened_; }
  void Commit();
  void Rollback();  // an opened unit only; a joined one leaves it to the opener
  void AfterCommit(std::function<void()> work) { session_.AfterCommit(std::move(work)); }

 private:
  Session& session_;
  bool opened_ = false;
  bool done_ = false;
};

// A savepoint of the session held for a scope: Release keeps what was done since it began,
// anything else (an error leaving the scope) undoes it and drops the work registered with
// AfterCommit since. Without an open transaction the savepoint is the transaction, begun with
// the write lock taken: Release commits and then runs that work. It holds the session's lock
// while it lives.
class Savepoint {
 public:
  explicit Savepoint(Session& session);
  ~Savepoint();
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  void Release();

 private:
  Session& session_;
  std::unique_lock<std::recursive_mutex> lock_;
  bool outermost_ = false;
  bool done_ = false;
  uint64_t gen_ = 0;
  size_t queued_ = 0;
  int depth_ = 0;
};

}  // namespace db
