#pragma once
// Oracle sequences kept outside the caller's transaction: a value once drawn is never handed out
// again, whatever happens to the transaction that drew it (box numbers are printed on labels
// before the commit). A database file keeps its sequences in a side file next to it (path +
// "-seq"), written by a connection of its own; several connections and processes on the same
// file share it through SQLite's locking. As an Oracle sequence's cache, a process reserves a
// block of values with one committed write and hands them out from memory: the values a process
// reserved and never handed out (it ended, or crashed) leave a gap, never a repeat. An in-memory
// database keeps them in memory, shared by the connections of one process to the same database.
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;

namespace db::oracle {

struct SequenceDef {
  double start = 1, increment = 1, minValue = 1, maxValue = 1e28;
  bool cycle = false;
};

class SequenceStore {
 public:
  // The store of a database: `file` is the database's file name ("" for an in-memory database),
  // `key` names an in-memory database that several connections share (empty: a private one).
  static std::shared_ptr<SequenceStore> For(const std::string& file, const std::string& key);
  ~SequenceStore();

  // ORA-00955 when the name is taken.
  void Create(const std::string& name, const SequenceDef& def);
  // ORA-02289 when there is no such sequence.
  void Drop(const std::string& name);
  // The next value (ORA-02289 unknown name, ORA-08004 past MAXVALUE without CYCLE).
  double Next(const std::string& name);
  bool Exists(const std::string& name);

 private:
  struct Entry {
    SequenceDef def;
    double last = 0;
    bool started = false;
  };
  // Values reserved in the side file and not handed out yet.
  struct Reserved {
    SequenceDef def;
    double last = 0;  // the last value handed out
    int left = 0;     // values after `last` that are still reserved
  };
  // Values reserved by one write of the side file.
  static constexpr int kBlock = 20;
  SequenceStore() = default;
  void OpenFile(const std::string& path);
  bool InFile();  // opens the side file on first use; false for a store in memory
  void Exec(const char* sql);

  std::mutex mutex_;
  std::string path_;                          // the side file, empty for memory
  sqlite3* db_ = nullptr;                     // the side file once opened
  std::map<std::string, Entry> memory_;       // in-memory databases
  std::map<std::string, Reserved> reserved_;  // file stores
  long pid_ = 0;                              // the process that opened db_ and reserved the values
};

}  // namespace db::oracle
