#pragma once
// The host bound to a fresh demo database, as a plant starts it, for tests that drive the host's
// windows in-process; and the print button pressed with its preview answered.
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>

#include "Host.h"
#include "erp/TestDatabase.h"
#include "matrixprint/Preview.h"
#include "support/TestPaths.h"

struct DemoHost {
  // The host on the demo plant with `plugin` (the build's plug-in unless named), its database
  // opened and, with `bind`, the plug-in loaded and bound.
  explicit DemoHost(const std::string& plugin = std::string(KB_BINARY_DIR) + "/bin/libkolbrite_plugin.so",
                    bool bind = true) {
    database = (folder.path() + "/demo.db").toStdString();
    erp::DemoOptions options;
    options.rolePassword = "demo-role";
    erp::DemoDatabase::Create(database, options);
    host::Options o;
    o.database = database;
    o.plugin = plugin;
    host = std::make_unique<host::Host>(o);
    host->OpenDatabase();
    if (bind) host->LoadAndBind();
  }
  QTemporaryDir folder;
  std::string database;
  std::unique_ptr<host::Host> host;
};

// Clicks the print button; the preview that opens is closed at once. Returns its page count,
// -1 when no preview showed.
inline int PrintAndClosePreview(QPushButton* print) {
  int pages = -1;
  QTimer::singleShot(0, [&] {
    if (auto* p = qobject_cast<mp::TPreviewDialog*>(QApplication::activeModalWidget())) {
      pages = p->PageCount();
      p->reject();
    }
  });
  print->click();
  return pages;
}
