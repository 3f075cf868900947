// The host's reception entry: the plug-in's Ex_F_Recepcao_Produto opens the reception list on
// the demo database, modal and modeless, with the demo receptions of the host's company.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTableView>

#include "hostapp/DemoHost.h"

#include "Host.h"
#include "db/Session.h"
#include "forms/Form.h"

namespace {

QWidget* ListaAberta() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "F_Recepcao_Produto" && w->isVisible()) return w;
  return nullptr;
}

TEST(ReceptionWindow, HostOpensTheReceptionListModalAndModeless) {
  DemoHost demo;
  host::Host& h = *demo.host;
  auto recepcao = reinterpret_cast<void (*)(void*, bool)>(h.Resolve("Ex_F_Recepcao_Produto"));
  ASSERT_NE(recepcao, nullptr);

  int modais = 0;
  const int gancho = forms::ModalHooks::Add([&](forms::TForm& f) {
    if (f.Name() != "F_Recepcao_Produto") return false;
    ++modais;
    EXPECT_EQ(f.Caption(), "Recepção de Produto");
    f.Close();
    return true;
  });
  recepcao(nullptr, true);
  forms::ModalHooks::Remove(gancho);
  EXPECT_EQ(modais, 1);
  EXPECT_EQ(ListaAberta(), nullptr);

  recepcao(nullptr, false);
  QApplication::processEvents();
  QWidget* lista = ListaAberta();
  ASSERT_NE(lista, nullptr);
  // The open transfers of company 1 (the demo has one).
  auto* grade = lista->findChild<QTableView*>("DBGrid1");
  ASSERT_NE(grade, nullptr);
  EXPECT_EQ(grade->model()->rowCount(), 1);
  lista->resize(1200, 480);
  QApplication::processEvents();
  EXPECT_TRUE(lista->grab().save(QString(KB_BINARY_DIR) + "/host_recepcao_produto.png"));
  lista->close();
  EXPECT_EQ(ListaAberta(), nullptr);
  h.Unload();
}

}  // namespace
