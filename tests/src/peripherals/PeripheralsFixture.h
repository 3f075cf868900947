#pragma once
// A stand-in ERP bound as the library's session, a temporary folder that is the library's
// temporary folder and holds the devices configuration, and scripted dialogs.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "db/Session.h"
#include "devices/SerialPorts.h"
#include "erp/TestDatabase.h"
#include "forms/Dialogs.h"
#include "host/Library.h"

class PeripheralsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* t = std::getenv("TMPDIR")) savedTmp_ = t, hadTmp_ = true;
    setenv("TMPDIR", dir_.path().toUtf8().constData(), 1);
    devices::SetConfigPath(Folder() + "/devices.ini");
    kb::LibraryLoad(Folder());
    kb::DBSync(&erp_.Session());
  }
  void TearDown() override {
    kb::LibraryExit();
    devices::SetConfigPath("");
    if (hadTmp_)
      setenv("TMPDIR", savedTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  std::string Folder() const { return dir_.path().toStdString(); }
  void MapPorts(const std::map<std::string, std::string>& ports) {
    std::ofstream out(Folder() + "/devices.ini");
    out << "[SerialPorts]\n";
    for (const auto& [name, device] : ports) out << name << "=" << device << "\n";
  }
  void Exec(const std::string& sql, const db::ParamValues& p = {}) { erp_->Execute(sql, p); }
  // A constant text of any length as fields of record `registro` from position `ordem` on, each
  // at most the 400 characters VESKA_VEN.LAYOUT_EXP_CAMPO.CONTEUDO holds; ids from `id` on.
  void ConstantFields(int id, int registro, int ordem, const std::string& text) {
    for (size_t at = 0; at < text.size(); at += 400, ++id, ++ordem)
      Exec("INSERT INTO VESKA_VEN.LAYOUT_EXP_CAMPO VALUES (:i, :r, :o, 'C', NULL, NULL, :t, 'parte', 0)",
           {{"i", id}, {"r", registro}, {"o", ordem}, {"t", db::Variant(text.substr(at, 400))}});
  }
  db::Variant Scalar(const std::string& sql, const db::ParamValues& p = {}) {
    auto st = erp_->Prepare(sql);
    st->Bind(p);
    db::Variant v;
    if (st->Step()) v = st->Column(0);
    st->Reset();
    return v;
  }

  QTemporaryDir dir_;
  erp::TestDatabase erp_;
  forms::ScriptedDialogPresenter dialogs_{[](const std::string& m) { ADD_FAILURE() << m; }};

 private:
  std::string savedTmp_;
  bool hadTmp_ = false;
};
