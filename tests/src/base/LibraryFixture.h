#pragma once
// A loaded library bound through DBSync to a fresh stand-in ERP, with scripted dialogs and modal
// windows that fail the test unless a hook takes them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "host/Library.h"

class LibraryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::ModalHooks::SetUnhooked(
        [](forms::TForm& f) { ADD_FAILURE() << "unhooked modal window " << f.Name(); });
    forms::ModalHooks::SetFailure([](const std::string& m) { ADD_FAILURE() << m; });
    kb::LibraryLoad(folder.path().toStdString());
    kb::DBSync(&erp.Session());
  }
  void TearDown() override {
    kb::LibraryExit();
    forms::ModalHooks::SetUnhooked(nullptr);
  }
  db::Variant Scalar(const std::string& sql) {
    auto st = erp->Prepare(sql);
    if (!st->Step()) return db::Variant();
    return st->Column(0);
  }

  QTemporaryDir folder;
  erp::TestDatabase erp;
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
};
