#pragma once
// Windows and the behaviour every window of the system shares.
//
// TForm (a QDialog) is the base of the library's windows.
//   TForm(owner)            owner nullptr: the application object's owner widget.
//   ShowModal()             shows, runs until a modal result is set and the window may close,
//                           returns the result (mrOk, mrCancel, ...). Close() in a modal window
//                           sets mrCancel. Closing runs OnCloseQuery(canClose) and OnClose(action):
//                           caNone keeps the window open (the result goes back to 0), caFree
//                           releases it after ShowModal returns. An exception of those handlers
//                           in a modal window goes to Application::HandleException and the
//                           window stays open (the result goes back to 0).
//   Show(), Close(), Release() (hide and delete later), Visible().
//   SetModalResult(r)       acted on when the running handler ends (as the platform's modal
//                           loop does); SetButtonModalResult(button, r) makes a button set it.
//                           The real modal loop opens a guard frame of its own
//                           (forms::ModalLoopFrame), so a handler that runs inside the loop ends
//                           it, however deep in guarded handlers and other modal loops the
//                           window was shown; a result set for a window while an inner modal
//                           loop runs acts when the window's own handler that opened it returns.
//   InModalLoop()           true while ShowModal runs the real modal loop (not a test hook).
//   SetDefaultButton(b)     Enter clicks it (unless a memo or a control that keeps Enter has
//                           the focus); SetCancelButton(b): Escape clicks it. A focused button
//                           is clicked by Enter.
//   KeyPreview              the form's OnKeyDown/OnKeyPress see keys before the control.
//   Events (assignable, each run through the slot wrapper): OnShow, OnActivate,
//   OnCloseQuery(bool&), OnClose(TCloseAction&), OnKeyDown(int& key, modifiers),
//   OnKeyPress(QChar& key). Clearing a key (0) consumes it; changing a KeyPress character
//   types the new one. KeyDown keys are Qt::Key values (keypad Enter arrives as Key_Return);
//   KeyPress characters: '\r' Enter, 27 Escape, 8 Backspace, 1..26 Ctrl+letter, else the text.
//   Put FormCreate at the end of the descendant's constructor and FormDestroy in its destructor.
//   ActiveControl()         the control that has (or last had) the focus in this window.
//   SetActiveControl(w)     moves the focus: the current control's exit handling runs first and
//                           its exception propagates (the focus stays); nullptr takes the focus
//                           away (pending edits are posted).
//   RunExitCheck()          runs the focused control's exit handling now, exceptions propagate,
//                           the focus stays where it is (before a save).
//   SelectNext(from, fwd)   focus to the next control in tab order; the exit handling of `from`
//                           may refuse (its message shown) and keep the focus. Returns whether
//                           the focus moved.
//
// Controls: any widget gets the desktop events the windows use through ControlEvents& Events(widget):
// OnEnter, OnExit (throw, usually the silent abort after a message, to refuse leaving: the focus stays),
// OnKeyDown, OnKeyPress. Custom controls derive from ControlBehaviour as well, for their own
// enter/exit handling (posting to a field, range checks), key filters, Enter-key policy and
// read-only switch. Enter and exit are tracked for TForm windows; a focus change to another
// window is neither (as on the platform). Toolbar buttons take no focus (Qt::NoFocus), like the
// platform's speed buttons.
//
// Enter key: EnterAsTab(form, key) is the rule of the single-form base: in a memo or a control
// whose EnterAction() is KeepEnter, Enter stays with the control; in a data grid (StepColumn)
// the grid moves to its next column (last wraps to first); elsewhere Enter is consumed and the
// focus moves to the next control.
//
// Modal hook (tests): ScopedModalHook<TF_X> hook([](TF_X& w) { ...; w.SetModalResult(mrOk); });
// makes ShowModal of a TF_X window (or a descendant) show it, run the hook instead of a nested
// event loop, and return the result the hook set. A hook that leaves the window open reports a
// failure and the window closes with mrCancel. ModalHooks::SetUnhooked(fn) turns every modal
// show without a hook into a call of fn (which should fail the test) and mrCancel.
#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <typeinfo>

#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"

namespace forms {

class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
  std::string ClassName() const override { return "EInvalidOperation"; }
};

enum TCloseAction { caNone, caHide, caFree, caMinimize };

enum class EnterKeyAction { Default, KeepEnter, StepColumn };

// Extra behaviour of a custom control (a widget that also derives from this).
class ControlBehaviour {
 public:
  virtual ~ControlBehaviour() = default;
  virtual void ControlEnter() {}
  virtual void ControlExit() {}  // throw to refuse leaving
  virtual void ControlKeyDown(int& /*key*/, Qt::KeyboardModifiers) {}
  virtual void ControlKeyPress(QChar& /*key*/) {}
  virtual EnterKeyAction EnterAction() const { return EnterKeyAction::Default; }
  virtual void StepColumn() {}
  virtual bool ControlReadOnly() const { return false; }
  virtual void SetControlReadOnly(bool) {}
};

struct ControlEvents {
  std::function<void()> OnEnter;
  std::function<void()> OnExit;
  std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
  std::function<void(QChar& key)> OnKeyPress;
};
ControlEvents& Events(QWidget* control);
const ControlEvents* FindEvents(const QWidget* control);

class TForm : public QDialog {
  Q_OBJECT

 public:
  explicit TForm(QWidget* owner = nullptr);
  ~TForm() override;

  int ShowModal();
  void Show();
  void Close();
  void Release();
  bool Visible() const { return isVisible(); }
  bool InModal() const { return inModal_; }
  bool InModalLoop() const { return loopFrame_ != nullptr; }

  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result);
  void SetButtonModalResult(QAbstractButton* button, int result);
  void SetDefaultButton(QAbstractButton* button) { defaultButton_ = button; }
  void SetCancelButton(QAbstractButton* button) { cancelButton_ = button; }
  QAbstractButton* DefaultButton() const { return defaultButton_; }
  QAbstractButton* CancelButton() const { return cancelButton_; }

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  std::string Name() const { return objectName().toStdString(); }

  bool KeyPreview = false;
  std::function<void()> OnShow;
  std::function<void()> OnActivate;
  std::function<void(bool& canClose)> OnCloseQuery;
  std::function<void(TCloseAction& action)> OnClose;
  std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
  std::function<void(QChar& key)> OnKeyPress;

  QWidget* ActiveControl() const;
  void SetActiveControl(QWidget* control);
  void RunExitCheck();
  bool SelectNext(QWidget* from, bool forward = true, bool ignoreErrors = false);

  // The control a widget belongs to (an editor inside a grid belongs to the grid).
  static QWidget* ControlOf(QWidget* widget);

 public:
  // Showing a window places it whole on its screen, over the window it opens from (see
  // PlaceOverParent), unless it is maximized.
  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 public:
  void reject() override;
  void accept() override;
  void done(int r) override;

 private:
  friend class FormsEventFilter;
  void CheckModalResult();
  void Activated();
  void FocusInitialControl();
  void FocusIn(QWidget* widget);
  void FocusOut(QWidget* widget);
  bool MoveFocusTo(QWidget* target, bool guarded, bool ignoreErrors);

  int modalResult_ = 0;
  bool inModal_ = false;
  bool hookMode_ = false;
  bool closedModal_ = false;
  bool freeAfterModal_ = false;
  bool realLoop_ = false;
  bool activated_ = false;
  int busy_ = 0;
  unsigned focusMoves_ = 0;  // counts the focus moves made through SetActiveControl and MoveFocusTo
  ModalLoopFrame* loopFrame_ = nullptr;
  QPointer<QWidget> entered_;
  QPointer<QAbstractButton> defaultButton_;
  QPointer<QAbstractButton> cancelButton_;
};

// Runs the exit handling of a control (ControlBehaviour::ControlExit, then OnExit).
void RunControlExit(QWidget* control);
void RunControlEnter(QWidget* control);

// Enter-key rule of the single-form base (see above).
void EnterAsTab(TForm& form, QChar& key, bool ignoreErrors = false);

bool CanFocus(const QWidget* widget);
void SetReadOnly(QWidget* control, bool readOnly);
bool IsReadOnly(const QWidget* control);
void SetControlsReadOnly(std::initializer_list<QWidget*> controls, bool readOnly);
void SetControlsEnabled(std::initializer_list<QWidget*> controls, bool enabled);

class ModalHooks {
 public:
  using Hook = std::function<bool(TForm&)>;  // true when it took the window
  static int Add(Hook hook);
  static void Remove(int id);
  static void SetUnhooked(std::function<void(TForm&)> fn);
  static void SetFailure(std::function<void(const std::string&)> fn);
  static bool Run(TForm& form);  // false when no hook took it and no unhooked handler is set
  static void ReportFailure(const std::string& message);
};

template <class T>
class ScopedModalHook {
 public:
  explicit ScopedModalHook(std::function<void(T&)> fn) {
    id_ = ModalHooks::Add([this, fn = std::move(fn)](TForm& form) {
      T* w = dynamic_cast<T*>(&form);
      if (!w) return false;
      ++count_;
      fn(*w);
      return true;
    });
  }
  ~ScopedModalHook() { ModalHooks::Remove(id_); }
  ScopedModalHook(const ScopedModalHook&) = delete;
  ScopedModalHook& operator=(const ScopedModalHook&) = delete;
  int Count() const { return count_; }

 private:
  int id_ = 0;
  int count_ = 0;
};

// The visible window a new window opens over: its owner's window when shown, else the active
// window, else the modal window in front; null when none is shown.
QWidget* WindowToOpenOver(const QWidget* window);
// Centres a top-level window over `over` (the screen's work area when null) and keeps its frame,
// title bar included, inside the work area of that screen: the window opens whole and can be
// grabbed by its title bar. Its size is left as it is.
void PlaceOverParent(QWidget& window, const QWidget* over);

}  // namespace forms
