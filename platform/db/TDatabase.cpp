#include "db/TDatabase.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "db/TDataSet.h"
#include "db/TQuery.h"

namespace db {

namespace {

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::vector<TDatabase*>& Registry() {
  static std::vector<TDatabase*> r;
  return r;
}

TDatabase::SessionFactory& Factory() {
  static TDatabase::SessionFactory f;
  return f;
}

std::unique_ptr<Session> DefaultFactory(const TDatabase& db) {
  std::string server = db.Params.Values("SERVER NAME");
  if (server.empty())
    throw EDatabaseError("Database '" + db.DatabaseName() +
                         "': no SERVER NAME among the connection parameters");
  // A connection opens an existing database; it never creates one where a parameter points.
  bool memory = server == ":memory:" || server.rfind("file:", 0) == 0;
  std::error_code ec;
  if (!memory && !std::filesystem::is_regular_file(server, ec))
    throw EDatabaseError("Database '" + db.DatabaseName() + "': server " + server + " not found");
  return Session::Open(server, nullptr, db.Params.Values("USER NAME"));
}

}  // namespace

TDatabase::TDatabase(std::string name) : Name(std::move(name)) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().push_back(this);
}

TDatabase::~TDatabase() {
  try {
    Close();
  } catch (...) {
  }
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void TDatabase::SetDatabaseName(const std::string& name) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  if (!name.empty())
    for (TDatabase* other : Registry())
      if (other != this && SameName(other->databaseName_, name))
        throw EDatabaseError("Duplicate database name '" + name + "'");
  databaseName_ = name;
}

TDatabase* TDatabase::Find(const std::string& databaseName) {
  if (databaseName.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  for (TDatabase* db : Registry())
    if (SameName(db->databaseName_, databaseName)) return db;
  return nullptr;
}

void TDatabase::SetSessionFactory(SessionFactory factory) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Factory() = std::move(factory);
}

Session* TDatabase::Handle() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return session_;
}

void TDatabase::SetHandle(Session* session) {
  Close();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  session_ = session;
}

void TDatabase::Open() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (session_) return;
  SessionFactory factory;
  {
    std::lock_guard<std::mutex> reg(RegistryMutex());
    factory = Factory();
  }
  own_ = factory ? factory(*this) : DefaultFactory(*this);
  if (!own_) throw EDatabaseError("Database '" + databaseName_ + "': the connection was refused");
  session_ = own_.get();
  if (AfterConnect) {
    try {
      AfterConnect(*this);
    } catch (...) {
      // A session whose set-up failed is not used.
      Close();
      throw;
    }
  }
}

void TDatabase::Close() {
  CloseDataSets();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  session_ = nullptr;
  own_.reset();
}

Session* TDatabase::ReboundSession() {
  // Read under the component's lock, which a rebinding takes to begin: it never leaves this
  // thread a component that is between two sessions.
  std::unique_lock<std::recursive_mutex> lock(mutex_);
  if (rebindDepth_ > 0 && rebinder_ != std::this_thread::get_id())
    rebound_.wait_for(lock, std::chrono::seconds(5), [&] { return rebindDepth_ == 0; });
  return session_;
}

Session& TDatabase::SessionForStatement() {
  if (Session* s = ReboundSession()) return *s;
  Open();
  return GetSession();
}

TDatabase::Rebinding::Rebinding(TDatabase& database) : database_(database) {
  std::lock_guard<std::recursive_mutex> lock(database_.mutex_);
  ++database_.rebindDepth_;
  database_.rebinder_ = std::this_thread::get_id();
}

TDatabase::Rebinding::~Rebinding() {
  {
    std::lock_guard<std::recursive_mutex> lock(database_.mutex_);
    if (--database_.rebindDepth_ == 0) database_.rebinder_ = std::thread::id();
  }
  database_.rebound_.notify_all();
}

Session& TDatabase::GetSession() {
  Session* s = ReboundSession();
  if (!s) throw EDatabaseError("Database '" + databaseName_ + "' is not connected");
  return *s;
}

bool TDatabase::InTransaction() const {
  // The session's lock is never taken while holding the component's (queries take them the
  // other way round).
  Session* s = Handle();
  return s && s->InTransaction();
}

void TDatabase::StartTransaction() {
  GetSession().StartTransaction();
}
void TDatabase::Commit() {
  GetSession().Commit();
}
void TDatabase::Rollback() {
  GetSession().Rollback();
}

int TDatabase::DataSetCount() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return static_cast<int>(dataSets_.size());
}

TDataSet* TDatabase::DataSets(int i) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return dataSets_.at(static_cast<size_t>(i));
}

void TDatabase::CloseDataSets() {
  std::vector<TDataSet*> list;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (TDataSet* ds : dataSets_)
      if (owners_[ds] == std::this_thread::get_id()) list.push_back(ds);
  }
  for (TDataSet* ds : list) {
    ds->Close();
    if (auto* q = dynamic_cast<TQuery*>(ds)) q->UnPrepare();
  }
}

void TDatabase::Register(TDataSet* ds) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (std::find(dataSets_.begin(), dataSets_.end(), ds) == dataSets_.end()) {
    dataSets_.push_back(ds);
    owners_[ds] = std::this_thread::get_id();
  }
}

void TDatabase::Unregister(TDataSet* ds) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), ds), dataSets_.end());
  owners_.erase(ds);
}

}  // namespace db
