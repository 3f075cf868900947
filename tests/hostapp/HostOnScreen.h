#pragma once
// What the tests that drive the stand-in host's own windows share: the host bound with the build's
// plug-in and its main window shown, its menus chosen with the keys, and the plant's role password
// kept as scripts/demo keeps it.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QString>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>

#include "Host.h"
#include "HostWindow.h"

#include "support/RealModal.h"
#include "support/TestPaths.h"

namespace kbhost {

// The host on `banco`, logged on and bound to the build's plug-in, its main window shown.
struct HostNaTela {
  explicit HostNaTela(const std::string& banco) : host(Opcoes(banco)) {
    host.OpenDatabase();
    host.LoadAndBind();
    janela = std::make_unique<host::HostWindow>(host);
    janela->show();
  }
  static host::Options Opcoes(const std::string& banco) {
    host::Options o;
    o.database = banco;
    o.plugin = KB_BINARY_DIR;
    o.plugin += "/bin/libkolbrite_plugin.so";
    return o;
  }
  host::Host host;
  std::unique_ptr<host::HostWindow> janela;
};

// Opens the host's menu by its Alt letter and chooses the entry at `indice` with the keys.
inline void Menu(QMainWindow& janela, Qt::Key letra, int indice) {
  ASSERT_TRUE(kbtest::Activate(janela));
  QTest::keyClick(&janela, letra, Qt::AltModifier);
  QMenu* menu = nullptr;
  ASSERT_TRUE(kbtest::WaitUntil([&] {
    return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()));
  })) << "the menu did not open";
  for (int i = 0; i < indice; ++i) QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Return);
}

// The role's password "demo-role" in an owner-only file of `pasta`, named by
// KOLBRITE_ROLE_PASSWORD_FILE for every program the test starts.
inline void SenhaDoPapel(const QString& pasta) {
  const QString papel = pasta + "/role-password";
  QFile arquivo(papel);
  ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
  arquivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  arquivo.write("demo-role\n");
  arquivo.close();
  setenv("KOLBRITE_ROLE_PASSWORD_FILE", papel.toUtf8().constData(), 1);
}

}  // namespace kbhost
