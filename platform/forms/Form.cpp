#include "forms/Form.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "forms/Application.h"
#include "forms/Guard.h"

namespace forms {

// ---- Control events -----------------------------------------------------------------------

namespace {

class EventsHolder : public QObject {
 public:
  explicit EventsHolder(QObject* parent) : QObject(parent) { setObjectName("forms_events"); }
  ControlEvents events;
};

EventsHolder* FindHolder(const QWidget* w) {
  if (!w) return nullptr;
  for (QObject* c : w->children())
    if (auto* h = dynamic_cast<EventsHolder*>(c)) return h;
  return nullptr;
}

bool IsMemo(const QWidget* w) {
  return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

ControlBehaviour* Behaviour(QWidget* w) {
  return dynamic_cast<ControlBehaviour*>(w);
}

bool Registered(QWidget* w) {
  return Behaviour(w) || FindHolder(w);
}

bool IsComposite(QWidget* w) {
  return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
         qobject_cast<QAbstractItemView*>(w) || IsMemo(w);
}

TForm* FormOf(QWidget* w) {
  return w ? dynamic_cast<TForm*>(w->window()) : nullptr;
}

}  // namespace

ControlEvents& Events(QWidget* control) {
  if (auto* h = FindHolder(control)) return h->events;
  return (new EventsHolder(control))->events;
}

const ControlEvents* FindEvents(const QWidget* control) {
  auto* h = FindHolder(control);
  return h ? &h->events : nullptr;
}

void RunControlExit(QWidget* control) {
  if (!control) return;
  // An exit handler that moves the focus on (SetActiveControl to the next control) leaves its
  // control again: that leaving does not run the handler a second time.
  static std::vector<const QWidget*> running;
  if (std::find(running.begin(), running.end(), control) != running.end()) return;
  running.push_back(control);
  struct Done {
    const QWidget* c;
    ~Done() { running.erase(std::find(running.begin(), running.end(), c)); }
  } done{control};
  QPointer<QWidget> guard(control);
  if (auto* b = Behaviour(control)) b->ControlExit();
  if (!guard) return;
  if (auto* ev = FindEvents(control); ev && ev->OnExit) {
    auto fn = ev->OnExit;  // the handler may replace itself
    fn();
  }
}

void RunControlEnter(QWidget* control) {
  if (!control) return;
  QPointer<QWidget> guard(control);
  if (auto* b = Behaviour(control)) b->ControlEnter();
  if (!guard) return;
  if (auto* ev = FindEvents(control); ev && ev->OnEnter) {
    auto fn = ev->OnEnter;
    fn();
  }
}

bool CanFocus(const QWidget* w) {
  if (!w || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) return false;
  const QWidget* win = w->window();
  return w->isVisibleTo(win) && (win->isVisible() || win == w);
}

// ---- The event filter ---------------------------------------------------------------------

class FormsEventFilter : public QObject {
 public:
  using QObject::QObject;
  static void Install() {
    static FormsEventFilter* filter = nullptr;
    if (filter || !qApp) return;
    filter = new FormsEventFilter(qApp);
    qApp->installEventFilter(filter);
  }

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress: {
        if (resending_ || !obj->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(obj);
        // An ignored key event travels up to the parents: act on it once, at its receiver.
        if (e == last_ && lastReceiver_ && w->isAncestorOf(lastReceiver_)) return false;
        last_ = e;
        lastReceiver_ = w;
        const bool handled = Key(w, static_cast<QKeyEvent*>(e));
        // A handler may have run a modal loop that took other keys meanwhile: this event's
        // travel up to the parents is still the same event, acted on already.
        last_ = e;
        lastReceiver_ = w;
        return handled;
      }
      case QEvent::KeyRelease:
        last_ = nullptr;
        return false;
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        if (!obj->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(obj);
        auto* fe = static_cast<QFocusEvent*>(e);
        const auto r = fe->reason();
        if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason || r == Qt::MenuBarFocusReason)
          return false;
        TForm* f = FormOf(w);
        if (!f || f->busy_ || w == f) return false;
        if (e->type() == QEvent::FocusIn)
          f->FocusIn(w);
        else
          f->FocusOut(w);
        return false;
      }
      default:
        return false;
    }
  }

 private:
  static bool Key(QWidget* w, QKeyEvent* e) {
    TForm* f = FormOf(w);
    QWidget* control = TForm::ControlOf(w);
    if (f && control != f && f->entered_ != control && !f->busy_) f->entered_ = control;
    int key = e->key() == Qt::Key_Enter ? Qt::Key_Return : e->key();
    const auto mods = e->modifiers();

    // Dialog keys: the focused button, the default and the cancel button.
    if (f && (key == Qt::Key_Return || key == Qt::Key_Escape) && !(mods & Qt::AltModifier)) {
      const bool keepsEnter = IsMemo(control) || (Behaviour(control) && Behaviour(control)->EnterAction() ==
                                                                            EnterKeyAction::KeepEnter);
      if (key == Qt::Key_Return && !keepsEnter) {
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !qobject_cast<QCheckBox*>(w)) {
          b->click();
          return true;
        }
        if (auto* d = f->defaultButton_.data(); d && d->isVisible() && d->isEnabled()) {
          d->click();
          return true;
        }
      }
      if (key == Qt::Key_Escape) {
        if (auto* c = f->cancelButton_.data(); c && c->isVisible() && c->isEnabled()) {
          c->click();
          return true;
        }
      }
    }

    // Tab moves through our own focus step, so that exit checks run the same way everywhere.
    if (f && (key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier)) && !IsMemo(control) &&
        !qobject_cast<QAbstractItemView*>(control)) {
      f->SelectNext(control, key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
      return true;
    }

    // KeyDown: the form first (key preview), then the control.
    QPointer<QWidget> alive(w);
    bool ok = true;
    if (f && f->KeyPreview && f->OnKeyDown) ok = RunGuarded([&] { f->OnKeyDown(key, mods); });
    if (!ok || key == 0 || !alive) return true;
    if (auto* ev = FindEvents(control); ev && ev->OnKeyDown)
      ok = RunGuarded([&] { ev->OnKeyDown(key, mods); });
    if (!ok || key == 0 || !alive) return true;
    if (auto* b = Behaviour(control)) ok = RunGuarded([&] { b->ControlKeyDown(key, mods); });
    if (!ok || key == 0 || !alive) return true;

    // KeyPress: the character the key types.
    QChar ch;
    if (key == Qt::Key_Return)
      ch = QChar(13);
    else if (key == Qt::Key_Escape)
      ch = QChar(27);
    else if (key == Qt::Key_Backspace)
      ch = QChar(8);
    else if ((mods & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
      ch = QChar(key - Qt::Key_A + 1);
    else if (!e->text().isEmpty() && e->text().at(0).isPrint())
      ch = e->text().at(0);
    if (ch.isNull()) return false;
    const QChar original = ch;
    if (f && f->KeyPreview && f->OnKeyPress) ok = RunGuarded([&] { f->OnKeyPress(ch); });
    if (!ok || ch.isNull() || !alive) return true;
    if (auto* ev = FindEvents(control); ev && ev->OnKeyPress) ok = RunGuarded([&] { ev->OnKeyPress(ch); });
    if (!ok || ch.isNull() || !alive) return true;
    if (auto* b = Behaviour(control)) ok = RunGuarded([&] { b->ControlKeyPress(ch); });
    if (!ok || ch.isNull() || !alive) return true;
    if (ch != original) {
      // Type the replacement character instead.
      int code = ch.unicode() == 8    ? int(Qt::Key_Backspace)
                 : ch.unicode() < 128 ? int(ch.toUpper().unicode())
                                      : 0;
      QKeyEvent replaced(QEvent::KeyPress, code, mods & ~Qt::ControlModifier, QString(ch));
      resending_ = true;
      QCoreApplication::sendEvent(w, &replaced);
      resending_ = false;
      return true;
    }
    return false;
  }

  static inline bool resending_ = false;
  static inline QEvent* last_ = nullptr;
  static inline QPointer<QWidget> lastReceiver_;
};

// ---- Modal hooks ------------------------------------------------------------------------------

namespace {
struct HookTable {
  std::map<int, ModalHooks::Hook> hooks;
  int next = 1;
  std::function<void(TForm&)> unhooked;
  std::function<void(const std::string&)> failure;
};
HookTable& Hooks() {
  static HookTable t;
  return t;
}
}  // namespace

int ModalHooks::Add(Hook hook) {
  const int id = Hooks().next++;
  Hooks().hooks[id] = std::move(hook);
  return id;
}

void ModalHooks::Remove(int id) {
  Hooks().hooks.erase(id);
}
void ModalHooks::SetUnhooked(std::function<void(TForm&)> fn) {
  Hooks().unhooked = std::move(fn);
}
void ModalHooks::SetFailure(std::function<void(const std::string&)> fn) {
  Hooks().failure = std::move(fn);
}

bool ModalHooks::Run(TForm& form) {
  // Latest hook first, so that a test can narrow an outer hook.
  auto& t = Hooks();
  for (auto it = t.hooks.rbegin(); it != t.hooks.rend(); ++it) {
    auto hook = it->second;
    if (hook(form)) return true;
  }
  if (t.unhooked) {
    t.unhooked(form);
    return true;
  }
  return false;
}

void ModalHooks::ReportFailure(const std::string& message) {
  if (Hooks().failure) {
    Hooks().failure(message);
    return;
  }
  std::fprintf(stderr, "ModalHooks: %s\n", message.c_str());
}

// ---- TForm ------------------------------------------------------------------------------------

TForm::TForm(QWidget* owner) : QDialog(owner ? owner : Application::Instance().Owner()) {
  FormsEventFilter::Install();
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

TForm::~TForm() = default;

QWidget* WindowToOpenOver(const QWidget* window) {
  for (QWidget* p = window ? window->parentWidget() : nullptr; p; p = p->parentWidget())
    if (p->window()->isVisible()) return p->window();
  for (QWidget* w : {QApplication::activeWindow(), QApplication::activeModalWidget()})
    if (w && w != window && w->isVisible()) return w;
  return nullptr;
}

void PlaceOverParent(QWidget& window, const QWidget* over) {
  const QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The frame a window manager draws: that of the window it opens over when known, else a title
  // bar's height above and a thin border around.
  QMargins frame(4, 30, 4, 4);
  if (over && over->isVisible()) {
    const QRect g = over->geometry(), f = over->frameGeometry();
    if (f != g)
      frame =
          QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
  }
  const QSize size = window.size();
  QRect outer(0, 0, size.width() + frame.left() + frame.right(),
              size.height() + frame.top() + frame.bottom());
  outer.moveCenter(over && over->isVisible() ? over->frameGeometry().center() : area.center());
  // Whole on the work area; a window larger than it keeps its title bar and left edge on it.
  outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width())));
  outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height())));
  window.setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size));
}

void TForm::setVisible(bool visible) {
  if (visible && isWindow() && !isVisible() &&
      !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
    ensurePolished();
    if (!testAttribute(Qt::WA_Resized)) adjustSize();
    PlaceOverParent(*this, WindowToOpenOver(this));
  }
  QDialog::setVisible(visible);
}

std::string TForm::Caption() const {
  return windowTitle().toStdString();
}
void TForm::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

QWidget* TForm::ControlOf(QWidget* widget) {
  if (!widget) return nullptr;
  QWidget* win = widget->window();
  QWidget* composite = nullptr;
  for (QWidget* w = widget; w && w != win; w = w->parentWidget()) {
    if (Registered(w)) return w;
    if (!composite && IsComposite(w)) composite = w;
  }
  // The outermost known composite wins over its parts (a grid over its cell editor).
  for (QWidget* w = widget; w && w != win; w = w->parentWidget())
    if (IsComposite(w)) composite = w;
  return composite ? composite : widget;
}

QWidget* TForm::ActiveControl() const {
  if (entered_) return entered_;
  QWidget* fw = focusWidget();
  return fw ? ControlOf(fw) : nullptr;
}

void TForm::SetActiveControl(QWidget* control) {
  QWidget* current = ActiveControl();
  QWidget* target = ControlOf(control);
  if (current && current != target) {
    const unsigned moves = focusMoves_;
    RunControlExit(current);           // may throw: the focus stays
    if (focusMoves_ != moves) return;  // the exit handler sent the focus elsewhere: it stays there
  }
  // (A handler giving the focus back to its own control moves nothing: the move it runs in goes on.)
  if (target != current) ++focusMoves_;
  ++busy_;
  entered_ = target;
  if (control)
    control->setFocus(Qt::OtherFocusReason);
  else if (QWidget* fw = focusWidget())
    fw->clearFocus();
  --busy_;
  if (target && target != current) RunControlEnter(target);
}

void TForm::RunExitCheck() {
  if (QWidget* c = ActiveControl()) RunControlExit(c);
}

bool TForm::MoveFocusTo(QWidget* target, bool guarded, bool ignoreErrors) {
  QWidget* current = ActiveControl();
  QWidget* tc = ControlOf(target);
  if (current && current != tc) {
    const unsigned moves = focusMoves_;
    bool ok = true;
    if (ignoreErrors) {
      try {
        RunControlExit(current);
      } catch (...) {
        ok = false;
      }
    } else if (guarded) {
      ok = RunGuarded([&] { RunControlExit(current); });
    } else {
      RunControlExit(current);
    }
    if (!ok) {
      ++busy_;
      if (current) current->setFocus(Qt::OtherFocusReason);
      --busy_;
      return false;
    }
    if (focusMoves_ != moves) return true;  // the exit handler sent the focus elsewhere: it stays there
  }
  if (tc != current) ++focusMoves_;
  ++busy_;
  entered_ = tc;
  if (target) target->setFocus(Qt::TabFocusReason);
  --busy_;
  if (tc && tc != current) {
    if (ignoreErrors) {
      try {
        RunControlEnter(tc);
      } catch (...) {
      }
    } else {
      RunGuarded([&] { RunControlEnter(tc); });
    }
  }
  return true;
}

bool TForm::SelectNext(QWidget* from, bool forward, bool ignoreErrors) {
  QWidget* start = from ? from : this;
  QWidget* fromControl = ControlOf(from);
  QWidget* w = start;
  for (int guard = 0; guard < 10000; ++guard) {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == start) return false;
    if (w->window() != this || w == this) continue;
    if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(this)) continue;
    if (fromControl && ControlOf(w) == fromControl) continue;
    // Parts of a composite (the line edit inside a combo box) are reached through it.
    QWidget* c = ControlOf(w);
    if (c != w && !(c->focusPolicy() & Qt::TabFocus) && c->focusProxy() == nullptr) continue;
    return MoveFocusTo(w, true, ignoreErrors);
  }
  return false;
}

void TForm::FocusIn(QWidget* widget) {
  QWidget* c = ControlOf(widget);
  if (c == entered_) return;
  entered_ = c;
  RunGuarded([&] { RunControlEnter(c); });
}

void TForm::FocusOut(QWidget* widget) {
  QWidget* c = ControlOf(widget);
  if (!entered_ || c != entered_) return;
  QWidget* next = QApplication::focusWidget();
  if (!next || next->window() != this) return;  // another window: no exit, as on the platform
  if (ControlOf(next) == c) return;
  ++busy_;
  const bool ok = RunGuarded([&] { RunControlExit(c); });
  if (!ok && c) {
    c->setFocus(Qt::OtherFocusReason);  // refused: the focus comes back before the next control has it
  } else if (entered_ == c) {
    entered_ = nullptr;  // (an exit handler that moved the focus on made its target the entered control)
  }
  --busy_;
}

void TForm::FocusInitialControl() {
  if (entered_) return;
  QWidget* target = focusWidget();
  if (target && (target == this || !CanFocus(target))) target = nullptr;
  if (!target) {
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
      if (w->window() == this && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
          w->isVisibleTo(this)) {
        target = w;
        break;
      }
  }
  if (!target) return;
  ++busy_;
  target->setFocus(Qt::OtherFocusReason);
  entered_ = ControlOf(target);
  --busy_;
  QWidget* c = entered_;
  RunGuarded([&] { RunControlEnter(c); });
}

void TForm::Activated() {
  activated_ = true;
  if (OnActivate) RunGuarded([&] { OnActivate(); });
  FocusInitialControl();
}

bool TForm::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && isVisible() && !busy_) Activated();
  return QDialog::event(e);
}

void TForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous() && OnShow) RunGuarded([&] { OnShow(); });
}

void TForm::keyPressEvent(QKeyEvent* e) {
  // Enter and Escape were handled as dialog keys; the dialog's own defaults do not apply.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TForm::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (inModal_)
    SetModalResult(mrCancel);
  else
    RunGuarded([&] { Close(); });
}

void TForm::reject() {
  if (inModal_)
    SetModalResult(mrCancel);
  else
    RunGuarded([&] { Close(); });
}

void TForm::accept() {
  SetModalResult(mrOk);
}

void TForm::done(int r) {
  // Only the modal loop ends the dialog; other callers set the result.
  if (realLoop_ && closedModal_) {
    QDialog::done(r);
    return;
  }
  SetModalResult(r == QDialog::Accepted ? mrOk : r == QDialog::Rejected ? mrCancel : r);
}

void TForm::SetModalResult(int result) {
  modalResult_ = result;
  if (!inModal_ || result == 0) return;
  QPointer<TForm> self(this);
  auto check = [self] {
    if (self) self->CheckModalResult();
  };
  // In the real loop the result acts when the loop's running handler ends; otherwise (a test
  // hook, or before the loop starts) when the current handler does.
  if (loopFrame_)
    loopFrame_->AtExit(std::move(check));
  else
    AtGuardExit(std::move(check));
}

void TForm::SetButtonModalResult(QAbstractButton* button, int result) {
  Connect(button, &QAbstractButton::clicked, this, [this, result] { SetModalResult(result); });
}

void TForm::CheckModalResult() {
  if (!inModal_ || closedModal_ || modalResult_ == 0) return;
  TCloseAction action = caHide;
  try {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    if (!canClose) {
      action = caNone;
    } else if (OnClose) {
      OnClose(action);
    }
  } catch (...) {
    // A failed close keeps the window open; the error goes to the application's handler, as
    // any other error of an event.
    modalResult_ = 0;
    Application::HandleException(std::current_exception());
    return;
  }
  if (action == caNone) {
    modalResult_ = 0;
    return;
  }
  closedModal_ = true;
  if (action == caFree) freeAfterModal_ = true;
  if (loopFrame_) loopFrame_->Ending();
  if (realLoop_)
    QDialog::done(modalResult_ ? modalResult_ : mrCancel);
  else
    hide();
}

int TForm::ShowModal() {
  if (inModal_ || isVisible() || !isEnabled()) throw EInvalidOperation("Cannot make a visible window modal");
  modalResult_ = 0;
  inModal_ = true;
  closedModal_ = false;
  freeAfterModal_ = false;
  entered_ = nullptr;
  activated_ = false;
  struct Reset {
    TForm* f;
    ~Reset() {
      f->inModal_ = false;
      f->hookMode_ = false;
      f->realLoop_ = false;
      f->loopFrame_ = nullptr;
    }
  } reset{this};

  bool hooked = false;
  {
    // Is there a hook? Ask without running it: run it after the window shows.
    hookMode_ = true;
    setWindowModality(Qt::ApplicationModal);
    show();
    if (!QApplication::activeWindow() || QApplication::activeWindow() != this) {
      activateWindow();
      QApplication::setActiveWindow(this);
    }
    if (!activated_) Activated();
    try {
      hooked = ModalHooks::Run(*this);
    } catch (...) {
      hide();
      throw;
    }
    if (hooked) {
      if (!closedModal_ && modalResult_ != 0) CheckModalResult();
      if (!closedModal_) {
        ModalHooks::ReportFailure("modal window " + std::string(metaObject()->className()) + " \"" +
                                  objectName().toStdString() + "\" left open by its test hook");
        modalResult_ = mrCancel;
        closedModal_ = true;
        hide();
      }
    } else {
      // A real modal loop.
      hookMode_ = false;
      realLoop_ = true;
      if (!closedModal_ && modalResult_ != 0) CheckModalResult();
      if (!closedModal_) {
        ModalLoopFrame frame;
        loopFrame_ = &frame;
        QDialog::exec();
        loopFrame_ = nullptr;
      }
      if (!closedModal_) {  // the loop ended some other way
        closedModal_ = true;
        if (modalResult_ == 0) modalResult_ = mrCancel;
      }
    }
  }
  if (isVisible()) hide();
  setWindowModality(Qt::NonModal);
  const int result = modalResult_;
  if (freeAfterModal_) deleteLater();
  return result;
}

void TForm::Show() {
  show();
  raise();
  activateWindow();
  if (QApplication::activeWindow() != this) QApplication::setActiveWindow(this);
  if (!entered_) FocusInitialControl();
}

void TForm::Close() {
  if (inModal_) {
    SetModalResult(mrCancel);
    return;
  }
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(canClose);
  if (!canClose) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(action);
  if (action == caNone) return;
  hide();
  entered_ = nullptr;
  if (action == caFree) deleteLater();
}

void TForm::Release() {
  hide();
  deleteLater();
}

// ---- Enter key, read-only and enabled switching -----------------------------------------------

void EnterAsTab(TForm& form, QChar& key, bool ignoreErrors) {
  if (key != QChar(13)) return;
  QWidget* c = form.ActiveControl();
  if (c && IsMemo(c)) return;
  if (auto* b = c ? Behaviour(c) : nullptr) {
    if (b->EnterAction() == EnterKeyAction::KeepEnter) return;
    if (b->EnterAction() == EnterKeyAction::StepColumn) {
      key = QChar(0);
      b->StepColumn();
      return;
    }
  }
  key = QChar(0);
  form.SelectNext(c, true, ignoreErrors);
}

void SetReadOnly(QWidget* c, bool readOnly) {
  if (!c) return;
  if (auto* b = Behaviour(c)) {
    b->SetControlReadOnly(readOnly);
  } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
    e->setReadOnly(readOnly);
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(c)) {
    p->setReadOnly(readOnly);
  } else if (auto* t = qobject_cast<QTextEdit*>(c)) {
    t->setReadOnly(readOnly);
  } else if (auto* s = qobject_cast<QAbstractSpinBox*>(c)) {
    s->setReadOnly(readOnly);
  } else if (auto* v = qobject_cast<QAbstractItemView*>(c)) {
    v->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed);
  } else {
    // Check and combo boxes have no read-only state: they stop taking input.
    c->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    c->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
  }
  c->setProperty("forms_readOnly", readOnly);
}

bool IsReadOnly(const QWidget* c) {
  if (!c) return false;
  if (auto* b = dynamic_cast<const ControlBehaviour*>(c)) return b->ControlReadOnly();
  if (auto* e = qobject_cast<const QLineEdit*>(c)) return e->isReadOnly();
  if (auto* p = qobject_cast<const QPlainTextEdit*>(c)) return p->isReadOnly();
  if (auto* t = qobject_cast<const QTextEdit*>(c)) return t->isReadOnly();
  if (auto* s = qobject_cast<const QAbstractSpinBox*>(c)) return s->isReadOnly();
  if (auto* v = qobject_cast<const QAbstractItemView*>(c))
    return v->editTriggers() == QAbstractItemView::NoEditTriggers;
  return c->property("forms_readOnly").toBool();
}

void SetControlsReadOnly(std::initializer_list<QWidget*> controls, bool readOnly) {
  for (QWidget* c : controls) SetReadOnly(c, readOnly);
}

void SetControlsEnabled(std::initializer_list<QWidget*> controls, bool enabled) {
  for (QWidget* c : controls)
    if (c) c->setEnabled(enabled);
}

}  // namespace forms
