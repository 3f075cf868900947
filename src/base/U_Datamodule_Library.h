#pragma once
// The shared data module: the database component "Data_Base" bound to the host's session, the
// language dispatcher and the grid localizer.
#include <memory>
#include <string>

#include "db/TDatabase.h"

namespace forms {
class LanguageDispatcher;
}

class TDataModule_Library {
 public:
  // hostFolder: the folder of the host program, where "traducaodevexpress.ini" may lie.
  explicit TDataModule_Library(const std::string& hostFolder);
  ~TDataModule_Library();

  // The language dispatcher of the library's windows (three languages: Portuguese, Spanish,
  // English); every window's texts follow its active language.
  forms::LanguageDispatcher& siLangDispatcher_Main;
  db::TDatabase Database1;

  void DataModuleCreate();
  void Database1AfterConnect(db::TDatabase& database);
  void SetEmpresa(double codigo);

  // The active language of the library's windows: 1 Portuguese, 2 Spanish, 3 English. The grid
  // localizer, when active, switches to the file's language of that name.
  int ActiveLanguage() const;
  void SetActiveLanguage(int language);
  // Whether the grid localizer found and loaded its translation file (dbc::GridLocalizer; a
  // file that cannot be read raises while the module is created).
  bool LocalizerActive() const { return localizerActive_; }

 private:
  std::string hostFolder_;
  bool localizerActive_ = false;
};

// The one data module, created at load and freed by LibExit.
extern TDataModule_Library* DataModule_Library;

// The password of the application role, from the deployment's protected configuration: the file
// named by the environment variable KOLBRITE_ROLE_PASSWORD_FILE, else "kolbrite/role-password" in
// the user's configuration folder. The file must not be readable by group or others. Raises
// forms::Exception when it is missing or unprotected; the password itself is never shown.
std::string SenhaPapelAplicacao();
// The basic-authentication password of an integration endpoint, by its name (case aside), from
// the owner-only file KOLBRITE_ENDPOINT_PASSWORDS_FILE (else ~/.config/kolbrite/endpoint-passwords),
// one "NAME=password" per line; empty when the file or the line is missing. Endpoint secrets
// never live in the database file.
std::string SenhaEndpoint(const std::string& nomeApi);
