#include "Host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "db/Session.h"
#include "erp/Schema.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/core/Exception.h"

namespace host {

Host::Host(Options options) : options_(std::move(options)) {}

Host::~Host() {
  Unload();
}

std::string Host::DefaultDatabasePath() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/kolbrite";
  QDir().mkpath(dir);
  return (dir + "/demo.db").toStdString();
}

std::unique_ptr<db::Session> Host::Logon() const {
  return options_.password.empty() ? erp::OpenSession(options_.database, options_.user)
                                   : erp::Logon(options_.database, options_.user, options_.password);
}

void Host::OpenDatabase() {
  if (options_.database.empty()) options_.database = DefaultDatabasePath();
  // The demo database gives its users KOLBRITE_DEMO_PASSWORD: the demo operator logs on with it
  // and the host hands it on, so that the library's own sessions (the integration client's) log
  // on as the host did.
  if (options_.password.empty() && options_.user == kDemoUser)
    if (const char* demo = std::getenv("KOLBRITE_DEMO_PASSWORD"); demo && *demo) options_.password = demo;
  // A path that names anything but a regular file (or nothing) is refused before anything is
  // opened or made there.
  db::CheckDatabasePath(options_.database);
  if (!QFileInfo::exists(QString::fromStdString(options_.database)))
    erp::DemoDatabase::Create(options_.database);
  // An older file is upgraded first; a logon that the older schema refuses is tried again then.
  try {
    session_ = Logon();
    if (!erp::SchemaUpToDate(*session_)) session_.reset();
  } catch (const std::exception&) {
    session_.reset();
  }
  if (!session_) {
    erp::DemoDatabase::Upgrade(options_.database);
    session_ = Logon();
  }
  // The library's own sessions (the login dialog's trial, the integration client) log on to the
  // same database file.
  erp::InstallSessionFactory();
  // The host works in its chosen company, which must be one of the database's.
  auto empresa = session_->Prepare("SELECT COUNT(*) FROM VESKA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :empresa");
  empresa->Bind({{"empresa", options_.company}});
  if (!empresa->Step() || empresa->Column(0).AsInteger() == 0)
    throw forms::Exception("Empresa " + std::to_string(options_.company) + " não cadastrada.");
  empresa.reset();
  session_->Execute("BEGIN VESKA.PKG_VESKA.SET_EMPRESA(:empresa); END;", {{"empresa", options_.company}});
}

void Host::LoadAndBind() {
  // The connection parameters the library picks up from the session table.
  const std::pair<std::string, std::string> rows[] = {
      {"*BDE*SERVER NAME", options_.database},
      {"*BDE*USER NAME", options_.user},
      {"*BDE*PASSWORD", options_.password},
      {"*BDE*LANGUAGE", std::to_string(options_.language)},
      {"*BDE*DEFAULT COMPANY", std::to_string(options_.company)},
  };
  // The session table is the session's own (a temporary table): the rows, the password among
  // them, never reach the database file, and leaving them takes no lock of it, so a station
  // starts while another writes. The library's pick-up deletes them; whatever a failed bind
  // left is deleted after it. Before the rows go in, only rows an earlier bind of this host may
  // have left are deleted: a session that has had none holds none.
  const char* const apaga = "delete veska.veska_session where name like '*BDE*%'";
  struct Limpa {
    db::Session& s;
    const char* apaga;
    bool& restam;
    const int excecoes = std::uncaught_exceptions();
    ~Limpa() {
      if (std::uncaught_exceptions() == excecoes) return;  // bound: the library took the rows
      try {
        s.Execute(apaga);
        restam = false;
      } catch (...) {
      }
    }
  };
  if (sessionRowsLeft_) {
    session_->Execute(apaga);
    sessionRowsLeft_ = false;
  }
  Limpa limpa{*session_, apaga, sessionRowsLeft_};
  sessionRowsLeft_ = true;
  int order = 0;
  for (const auto& [name, value] : rows)
    session_->Execute("insert into veska.veska_session (name, c_value, n_value) values (:name, :value, :n)",
                      {{"name", name}, {"value", value}, {"n", ++order}});

  QString path = QString::fromStdString(options_.plugin);
  if (path.isEmpty()) path = QCoreApplication::applicationDirPath() + "/libkolbrite_plugin.so";
  plugin_.setFileName(path);
  if (!plugin_.load())
    throw forms::Exception("Não foi possível carregar " + path.toStdString() + ": " +
                           plugin_.errorString().toStdString());
  auto dbsync = reinterpret_cast<void (*)(void*, db::Session*, void*)>(Resolve("DBSync"));
  if (!dbsync) throw forms::Exception("A biblioteca não exporta DBSync.");
  dbsync(nullptr, session_.get(), nullptr);
  sessionRowsLeft_ = false;  // the library's pick-up read and deleted them
}

QFunctionPointer Host::Resolve(const char* name) {
  return plugin_.isLoaded() ? plugin_.resolve(name) : nullptr;
}

void Host::Unload() {
  if (!plugin_.isLoaded()) return;
  if (auto libExit = reinterpret_cast<void (*)()>(Resolve("LibExit"))) libExit();
  plugin_.unload();
}

}  // namespace host
