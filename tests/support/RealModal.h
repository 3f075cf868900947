#pragma once
// Driving real modal windows from a test, the way an operator does: no modal hook, the window's
// own modal loop, keys and clicks sent to its widgets.
//
// A modal window runs its own event loop, so the call that opens it (a click on a button, a key,
// ShowModal) returns only when the window has closed. A test therefore arms a NextModal before
// the action that opens the window; when the window shows and its loop runs, the arm's action is
// called from an event of that loop, sends keys and clicks, and the window's own handlers close
// it:
//
//   kbtest::NextModal<forms::TForm> login("F_Login", [](forms::TForm& w) {
//     QTest::keyClicks(w.findChild<QLineEdit*>("edtSenha"), "segredo");
//     kbtest::Click(w, "B_OK");
//   });
//   kbtest::Click(detail, "B_Estornar");      // opens the login dialog; returns once it closed
//   EXPECT_TRUE(login.Acted());
//
// - T is the window's class: a forms::TForm descendant, QMessageBox, QPrintDialog, any QWidget
//   window; a non-empty object name narrows the match. An arm takes the first matching window
//   that shows after it was made, once; arm another for the next window. Windows nested in an
//   action are armed inside it, before the click that opens them.
// - The action runs once the window is the application's active modal widget and, for a TForm,
//   once its ShowModal runs the real loop (TForm::InModalLoop) and no handler of that loop runs
//   (one that processes events while it waits, as a label batch waiting for the printer's lock,
//   holds back the window's own results until it ends: the operator's clicks come after it),
//   never from a test hook.
// - When the action returns the window must be closed (a button, Escape, a close request). One
//   left open is a failure naming the window; it is then ended with mrCancel (its loop exits) so
//   that the test goes on instead of hanging. An arm whose window never showed fails the test
//   when it goes out of scope (Cancel() first when that is expected).
// - ModalWatch: while it lives, a modal window that shows and that no arm takes is a failure
//   (its class, name, caption and a message box's text) and is ended at once; without it such a
//   window would wait for an operator for ever.
// - SelfClosingModal: a window that closes by itself when its work ends (the sign of a wait for an
//   outside system) may show while it lives, as often as it does, without a failure.
//
// A test program that includes this header links Qt6::Test.
//
// Helpers: Click(window, objectName) clicks a named button (a failure when it is missing,
// hidden or disabled), ButtonWithText(window, "OK") finds a button by its caption (mnemonics
// ignored), Key(window, key) types a key into the window's focused control, Activate(window) gives
// a window the activation as a window manager does, CloseByWindowManager(window)
// sends the close request a window manager sends for Alt+F4 or the title bar's close box, WaitUntil(pred)
// processes events until pred holds (a bound, not a timing: it only guards against a hang).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "forms/Form.h"
#include "forms/Guard.h"

namespace kbtest {

// Bound of the waits below: far above what a loaded machine needs, only a guard against a hang.
inline constexpr int kBoundMs = 120000;

// Processes events until pred() holds; false when the bound passed first.
inline bool WaitUntil(const std::function<bool()>& pred, int boundMs = kBoundMs) {
  QElapsedTimer clock;
  clock.start();
  // A repeating timer wakes the dispatcher for conditions that change without an event here
  // (another process's output).
  QTimer tick;
  tick.start(10);
  while (!pred()) {
    if (clock.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

inline std::string Describe(const QWidget* w) {
  if (!w) return "(gone)";
  std::string d = std::string(w->metaObject()->className()) + " \"" + w->objectName().toStdString() +
                  "\" titled \"" + w->windowTitle().toStdString() + "\"";
  if (auto* box = qobject_cast<const QMessageBox*>(w)) {
    d += ": " + box->text().toStdString();
  } else {
    // The library's own message windows say their text in labels.
    for (const QLabel* l : w->findChildren<const QLabel*>())
      if (l->isVisible() && !l->text().isEmpty()) d += " [" + l->text().toStdString() + "]";
  }
  return d;
}

// Ends a modal window whatever its handlers do: its modal loop exits (a TForm's ShowModal then
// returns its result, mrCancel when none was set).
inline void EndModal(QWidget* w) {
  if (!w) return;
  if (auto* d = qobject_cast<QDialog*>(w))
    d->QDialog::done(QDialog::Rejected);
  else
    w->hide();
}

inline QString WithoutMnemonic(QString text) {
  return text.remove('&');
}

inline QAbstractButton* ButtonWithText(QWidget& window, const QString& caption) {
  for (auto* b : window.findChildren<QAbstractButton*>())
    if (WithoutMnemonic(b->text()) == WithoutMnemonic(caption) && b->isVisible()) return b;
  return nullptr;
}

// A left click in the middle of the button, as the operator's mouse gives it.
inline bool Click(QAbstractButton* b) {
  if (!b || !b->isVisible() || !b->isEnabled()) {
    ADD_FAILURE() << "button "
                  << (b ? b->objectName().toStdString() + " \"" + b->text().toStdString() + "\"" : "")
                  << (b ? (b->isVisible() ? " is disabled" : " is hidden") : "missing");
    return false;
  }
  QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
  return true;
}

inline bool Click(QWidget& window, const char* objectName) {
  auto* b = window.findChild<QAbstractButton*>(objectName);
  if (!b) {
    ADD_FAILURE() << "no button " << objectName << " in " << Describe(&window);
    return false;
  }
  return Click(b);
}

// A key as the operator types it: to the window's focused control (the window itself when none).
inline void Key(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = window.focusWidget();
  if (!target || target->window() != &window) target = &window;
  QTest::keyClick(target, key, modifiers);
}

// What a window manager does when the operator brings a window to the front (or when the window
// above it goes): the window becomes the active one, so its shortcuts and Alt letters work.
inline bool Activate(QWidget& window) {
  // Asked again while nothing modal stands over it: a message that showed and closed meanwhile
  // (a label batch's, say) may leave no window active.
  if (QApplication::activeWindow() != &window) window.activateWindow();
  return WaitUntil([&] {
    if (QApplication::activeWindow() == &window) return true;
    QWidget* modal = QApplication::activeModalWidget();
    if ((!modal || modal == &window) && !QApplication::activePopupWidget()) window.activateWindow();
    return false;
  });
}

// The close request of a window manager (Alt+F4, the title bar's close box): a close event to the
// window's native window, which the widget handles as a spontaneous close.
inline void CloseByWindowManager(QWidget* window) {
  if (QWindow* handle = window ? window->windowHandle() : nullptr) {
    QCloseEvent e;
    QCoreApplication::sendEvent(handle, &e);
  } else if (window) {
    ADD_FAILURE() << Describe(window) << " has no native window to close";
  }
}

namespace detail {

class ArmBase {
 public:
  virtual ~ArmBase() = default;
  virtual bool Matches(QWidget* w) const = 0;
  virtual void Act(QWidget* w) = 0;
  // False for a window that closes by itself when its work ends (see SelfClosingModal).
  virtual bool MustCloseInAct() const { return true; }
  // True for an arm that takes every matching window, one after the other or one over another:
  // it is free for the next as soon as it took one, before its action for that one runs.
  virtual bool TakesEvery() const { return false; }
  bool taken = false;
};

// The arms alive and the watches, with the one application event filter that sees windows show.
class Registry : public QObject {
 public:
  static Registry& Instance() {
    static Registry* r = [] {
      auto* reg = new Registry(qApp);
      qApp->installEventFilter(reg);
      return reg;
    }();
    return *r;
  }
  std::vector<ArmBase*> arms;
  int watches = 0;

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() != QEvent::Show || !obj->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(obj);
    if (!w->isWindow() || !w->isModal()) return false;
    for (ArmBase* arm : arms) {
      if (arm->taken || !arm->Matches(w)) continue;
      arm->taken = !arm->TakesEvery();
      Schedule(arm, w);
      return false;
    }
    if (watches > 0) {
      QPointer<QWidget> p(w);
      QTimer::singleShot(0, w, [p] {
        if (!p || !p->isVisible()) return;
        ADD_FAILURE() << "a modal window that no test arm took showed: " << Describe(p);
        EndModal(p);
      });
    }
    return false;
  }

 private:
  using QObject::QObject;

  // Acts from an event of the window's own loop: retried until the window is the active modal
  // widget and, for a TForm, its real loop runs with none of its handlers running (an action
  // started inside one would have every close it asks for wait for that handler's end).
  static void Schedule(ArmBase* arm, QWidget* w) {
    QPointer<QWidget> p(w);
    QTimer::singleShot(0, w, [arm, p] {
      if (!p) return;
      auto* form = dynamic_cast<forms::TForm*>(p.data());
      const bool ready = QApplication::activeModalWidget() == p &&
                         (!form || (form->InModalLoop() && forms::GuardDepth() == 0));
      if (!ready) {
        if (p->isVisible()) Schedule(arm, p);
        return;
      }
      if (std::find(Instance().arms.begin(), Instance().arms.end(), arm) == Instance().arms.end()) return;
      const bool mustClose = arm->MustCloseInAct();
      arm->Act(p);
      if (mustClose && p && p->isVisible() && QApplication::activeModalWidget() == p) {
        ADD_FAILURE() << "the test's action left the modal window open: " << Describe(p);
        EndModal(p);
      }
    });
  }
};

}  // namespace detail

template <class T>
class NextModal : public detail::ArmBase {
 public:
  NextModal(std::function<void(T&)> action) : NextModal(QString(), std::move(action)) {}
  NextModal(const QString& objectName, std::function<void(T&)> action)
      : name_(objectName), action_(std::move(action)) {
    detail::Registry::Instance().arms.push_back(this);
  }
  ~NextModal() override {
    auto& arms = detail::Registry::Instance().arms;
    arms.erase(std::remove(arms.begin(), arms.end(), this), arms.end());
    if (!cancelled_ && !acted_)
      ADD_FAILURE() << "no modal window " << (name_.isEmpty() ? typeid(T).name() : name_.toStdString())
                    << " showed for the test's arm";
  }
  NextModal(const NextModal&) = delete;
  NextModal& operator=(const NextModal&) = delete;

  bool Acted() const { return acted_; }
  // The window was shown and ended (by the action or as a failure).
  void Cancel() { cancelled_ = true; }

  bool Matches(QWidget* w) const override {
    return dynamic_cast<T*>(w) && (name_.isEmpty() || w->objectName() == name_);
  }
  void Act(QWidget* w) override {
    acted_ = true;
    action_(*dynamic_cast<T*>(w));
  }

 private:
  QString name_;
  std::function<void(T&)> action_;
  bool acted_ = false;
  bool cancelled_ = false;
};

// A modal window that may show while the test waits and closes by itself when its work ends (the
// sign of a wait for an outside system): while the arm lives it is no failure, however often it
// shows, and no failure when it never shows.
class SelfClosingModal : public detail::ArmBase {
 public:
  explicit SelfClosingModal(const QString& objectName) : name_(objectName) {
    detail::Registry::Instance().arms.push_back(this);
  }
  ~SelfClosingModal() override {
    auto& arms = detail::Registry::Instance().arms;
    arms.erase(std::remove(arms.begin(), arms.end(), this), arms.end());
  }
  SelfClosingModal(const SelfClosingModal&) = delete;
  SelfClosingModal& operator=(const SelfClosingModal&) = delete;

  int Shown() const { return shown_; }
  bool Matches(QWidget* w) const override { return w->objectName() == name_; }
  void Act(QWidget*) override { ++shown_; }
  bool MustCloseInAct() const override { return false; }
  bool TakesEvery() const override { return true; }  // it may show again

 private:
  QString name_;
  int shown_ = 0;
};

// While it lives, modal windows that no arm takes are failures (see above).
class ModalWatch {
 public:
  ModalWatch() { ++detail::Registry::Instance().watches; }
  ~ModalWatch() { --detail::Registry::Instance().watches; }
  ModalWatch(const ModalWatch&) = delete;
  ModalWatch& operator=(const ModalWatch&) = delete;
};

}  // namespace kbtest
