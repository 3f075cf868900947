#pragma once
// The stand-in host: its database session on an ERP file, the session parameters it leaves for
// the library, and the plug-in it loads and binds.
#include <QLibrary>
#include <memory>
#include <string>

namespace db {
class Session;
}

namespace host {

// The local demo operator: the one user opened without a password when none is given.
inline constexpr const char* kDemoUser = "OPERADOR";

struct Options {
  std::string database;  // ERP database file; created as a demo database when missing
  std::string user = "OPERADOR";
  // Empty for the demo operator: the demo users' password (KOLBRITE_DEMO_PASSWORD) when set, else
  // no password check.
  std::string password;
  int language = 1;
  int company = 1;
  std::string plugin;  // empty: libkolbrite_plugin.so next to the program
};

class Host {
 public:
  explicit Host(Options options);
  ~Host();

  // Opens (or creates) the database and logs in.
  void OpenDatabase();
  // Leaves the "*BDE*" rows in the session's own table, loads the plug-in and calls DBSync (the
  // library reads and deletes the rows; what a failed bind left is deleted after it). No lock of
  // the database file is taken, so a station starts while another writes.
  void LoadAndBind();
  // LibExit and unload.
  void Unload();

  db::Session& Session() { return *session_; }
  QLibrary& Plugin() { return plugin_; }
  bool Loaded() const { return plugin_.isLoaded(); }
  // An exported entry point, or nullptr.
  QFunctionPointer Resolve(const char* name);
  const Options& GetOptions() const { return options_; }

  static std::string DefaultDatabasePath();

 private:
  std::unique_ptr<db::Session> Logon() const;
  Options options_;
  std::unique_ptr<db::Session> session_;
  // Whether the session's table may hold "*BDE*" rows a bind of this host left (one whose
  // clean-up failed): the next bind deletes them first.
  bool sessionRowsLeft_ = false;
  QLibrary plugin_;
};

}  // namespace host
