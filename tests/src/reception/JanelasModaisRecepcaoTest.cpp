// The reception's dialogs in their real modal loops, opened from a guarded handler as the
// windows' buttons open them, answered with keys and clicks: the login dialog.
#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <map>

#include "forms/Guard.h"
#include "reception/U_Login.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "src/reception/ReceptionFixture.h"
#include "support/RealModal.h"

namespace {

using Fixture = ReceptionFixture;

// A refused password shows its message; when it closes the dialog is active again and the user
// typed in the user box is still there for the next try (the supervisor does not become the
// operator). The password's letters go in lower case whatever the keys typed (the caps lock on).
// Escape cancels.
TEST_F(Fixture, LoginKeepsTheTypedUserAfterARefusedTryAndClosesByItsKeys) {
  forms::ModalHooks::SetUnhooked(nullptr);
  kbtest::ModalWatch watch;
  forms::QtDialogPresenter qt;
  forms::DialogPresenter* anterior = forms::SetDialogPresenter(&qt);
  auto w = Lista();
  TF_Login l(w.get(), w.get());
  std::vector<std::string> usuarios;
  kbtest::NextModal<TF_Login> login([&](TF_Login& d) {
    usuarios.push_back(d.Edit1->text().toStdString());
    EXPECT_EQ(QApplication::focusWidget(), d.Edit2);
    QTest::mouseClick(d.Edit1, Qt::LeftButton);
    d.Edit1->selectAll();
    QTest::keyClicks(d.Edit1, "SUPERVISOR");
    QTest::mouseClick(d.Edit2, Qt::LeftButton);
    QTest::keyClicks(d.Edit2, "errada");
    {
      kbtest::NextModal<QMessageBox> recusa([](QMessageBox& m) {
        EXPECT_EQ(m.text(), "Senha e usuário não combinam !");
        kbtest::Click(kbtest::ButtonWithText(m, "OK"));
      });
      kbtest::Key(d, Qt::Key_Return);
    }
    EXPECT_TRUE(d.isVisible());
    // The window manager gives the dialog back its activation when the message goes.
    ASSERT_TRUE(kbtest::Activate(d));
    usuarios.push_back(d.Edit1->text().toStdString());
    EXPECT_EQ(QApplication::focusWidget(), d.Edit2);
    QTest::keyClicks(d.Edit2, QString::fromLatin1(kSenhaSupervisor).toUpper());
    EXPECT_EQ(d.Edit2->text(), QString::fromLatin1(kSenhaSupervisor));
    kbtest::Key(d, Qt::Key_Return);
  });
  forms::RunGuarded([&] { l.ShowModal(); });
  EXPECT_EQ(usuarios, (std::vector<std::string>{"OPERADOR", "SUPERVISOR"}));
  EXPECT_EQ(l.MrResult, 6);
  EXPECT_EQ(l.current_user, "SUPERVISOR");
  EXPECT_TRUE(w->vLoginConectou);

  TF_Login c(w.get(), w.get());
  kbtest::NextModal<TF_Login> cancela([](TF_Login& d) { kbtest::Key(d, Qt::Key_Escape); });
  forms::RunGuarded([&] { forms::RunGuarded([&] { c.ShowModal(); }); });
  EXPECT_EQ(c.MrResult, 2);
  EXPECT_FALSE(w->vLoginConectou);
  forms::SetDialogPresenter(anterior);
}

// The Alt letter of each button of a window, by letter; a letter given twice opens the first
// button when the operator meant the second.
std::map<QChar, std::vector<std::string>> Mnemonicos(QWidget& janela) {
  std::map<QChar, std::vector<std::string>> letras;
  for (auto* b : janela.findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(&janela)) continue;
    const QString t = b->text();
    const qsizetype i = t.indexOf('&');
    if (i < 0 || i + 1 >= t.size()) continue;
    letras[t.at(i + 1).toUpper()].push_back(t.toStdString());
  }
  return letras;
}

TEST_F(Fixture, EveryAltLetterOfTheListAndTheDetailWindowOpensOneButton) {
  auto w = Lista();
  TF_Recepcao_Produto_Detalhe d(*w);
  for (QWidget* janela : {static_cast<QWidget*>(w.get()), static_cast<QWidget*>(&d)})
    for (const auto& [letra, botoes] : Mnemonicos(*janela))
      EXPECT_EQ(botoes.size(), 1u) << janela->objectName().toStdString() << ": Alt+"
                                   << QString(letra).toStdString() << " on "
                                   << testing::PrintToString(botoes);
}

}  // namespace
