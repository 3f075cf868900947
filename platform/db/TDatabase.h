#pragma once
// The named database component. Queries name it by its DatabaseName (matched without regard to
// case). It adopts a session handle (that is not a connect) or opens a session of its own from
// its parameters, and only then runs its after-connect handler.
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/Session.h"
#include "db/TStrings.h"

namespace db {

class TDataSet;

class TDatabase {
 public:
  explicit TDatabase(std::string name = "");
  ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  // The component name ("Database1").
  std::string Name;
  std::string DriverName;
  std::string SessionName = "Default";
  bool LoginPrompt = false;

  const std::string& DatabaseName() const { return databaseName_; }
  // EDatabaseError when another component already has the name.
  void SetDatabaseName(const std::string& name);
  // The component of that database name, or nullptr.
  static TDatabase* Find(const std::string& databaseName);

  // The session in use: adopted or opened here; nullptr when not connected.
  Session* Handle() const;
  // Adopts a session (closing whatever was connected, with its datasets); nullptr drops it.
  // Adopting is not a connect: AfterConnect does not run.
  void SetHandle(Session* session);

  // name=value lines: "SERVER NAME" (the database file), "USER NAME", "PASSWORD"...
  TStrings Params;

  bool Connected() const { return Handle() != nullptr; }
  void SetConnected(bool on) { on ? Open() : Close(); }
  // Opens a session of its own from Params through the session factory, then runs AfterConnect.
  void Open();
  // Closes every dataset open on it and lets the session go (an adopted one stays open).
  void Close();
  std::function<void(TDatabase&)> AfterConnect;

  // How sessions are opened from parameters. The default opens "SERVER NAME" for "USER NAME"
  // without a dialect; the stand-in ERP installs one that gives the dialect and checks the
  // password. nullptr restores the default.
  using SessionFactory = std::function<std::unique_ptr<Session>(const TDatabase&)>;
  static void SetSessionFactory(SessionFactory factory);

  bool InTransaction() const;
  void StartTransaction();
  void Commit();
  void Rollback();

  // Datasets open on this component.
  int DataSetCount() const;
  TDataSet* DataSets(int i) const;
  // Closes the datasets this thread registered: a worker thread's own datasets (a label batch's
  // queries) are its to close, never closed under it from another thread.
  void CloseDataSets();

  // A rebinding of the component to a session (the host binding its session again: close, adopt,
  // read, adopt again). While it lasts, the statements of other threads wait for it to end (at
  // most 5 s) instead of meeting the component without a session; the rebinding thread goes on.
  class Rebinding {
   public:
    explicit Rebinding(TDatabase& database);
    ~Rebinding();
    Rebinding(const Rebinding&) = delete;
    Rebinding& operator=(const Rebinding&) = delete;

   private:
    TDatabase& database_;
  };

  // The connected session; EDatabaseError when there is none.
  Session& GetSession();
  // The session a statement runs on: the connected one, else one opened from Params (Open).
  Session& SessionForStatement();

 private:
  friend class TQuery;
  void Register(TDataSet* ds);
  void Unregister(TDataSet* ds);

  std::string databaseName_;
  Session* session_ = nullptr;
  std::unique_ptr<Session> own_;
  mutable std::recursive_mutex mutex_;
  std::vector<TDataSet*> dataSets_;
  std::map<TDataSet*, std::thread::id> owners_;  // the thread that registered each dataset
  // The rebinding in progress (depth, and its thread, under mutex_); other threads wait for it
  // before they read the session.
  Session* ReboundSession();
  std::condition_variable_any rebound_;
  int rebindDepth_ = 0;
  std::thread::id rebinder_;
};

}  // namespace db
