#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <fstream>
#include <thread>

#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "forms/Guard.h"
#include "forms/Language.h"
#include "forms/Sound.h"
#include "forms/Thread.h"
#include "support/RealModal.h"

using namespace forms;

namespace {

// Every test gets a scripted presenter that fails the test on an unexpected dialog, and a
// recorded application exception handler.
class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::Instance().SetOnException([this](const std::exception& e) { handled.push_back(e.what()); });
    ModalHooks::SetFailure([](const std::string& m) { ADD_FAILURE() << m; });
    ModalHooks::SetUnhooked(
        [](TForm& f) { ADD_FAILURE() << "unhooked modal window " << f.metaObject()->className(); });
  }
  void TearDown() override {
    Application::Instance().SetOnException(nullptr);
    ModalHooks::SetUnhooked(nullptr);
  }
  ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
  std::vector<std::string> handled;
};

TEST_F(FormsTest, SlotWrapperSwallowsAbortAndHandsOtherErrorsToTheHandler) {
  struct Case {
    std::function<void()> body;
    std::vector<std::string> reported;
    bool ok;
  } cases[] = {
      {[] {}, {}, true},
      {[] { Abort(); }, {}, false},
      {[] { throw EAbort("silent"); }, {}, false},
      {[] { throw Exception("Falha ao gravar"); }, {"Falha ao gravar"}, false},
      {[] { throw std::runtime_error("std error"); }, {"std error"}, false},
  };
  for (auto& c : cases) {
    handled.clear();
    EXPECT_EQ(RunGuarded(c.body), c.ok);
    EXPECT_EQ(handled, c.reported);
  }
}

TEST_F(FormsTest, NothingCrossesTheEventLoop) {
  QPushButton button;
  int clicks = 0;
  Connect(&button, &QPushButton::clicked, &button, [&] {
    ++clicks;
    throw Exception("from a slot");
  });
  Connect(&button, &QPushButton::clicked, &button, [&](bool) { Abort(); });
  QTimer::singleShot(0, &button, Guarded([&] { button.click(); }));
  QTimer::singleShot(0, qApp, Guarded([] { throw Exception("from a timer"); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(handled, (std::vector<std::string>{"from a slot", "from a timer"}));
}

TEST_F(FormsTest, AFailingHandlerFallsBackToAnErrorDialog) {
  Application::Instance().SetOnException([](const std::exception&) { throw Exception("handler broke"); });
  dialogs.Expect(mtError, "original", mrOk);
  RunGuarded([] { throw Exception("original"); });
  EXPECT_EQ(dialogs.Pending(), 0u);
}

TEST_F(FormsTest, ScriptedDialogsRecordAndAnswer) {
  dialogs.Expect(mtConfirmation, "Deseja excluir registro?", mrNo)
      .ExpectText("Gravado", mrOk)
      .Expect({DialogKind::MessageBox,
               mtWarning,
               "Data/hora do servidor é muito diferente do computador local.",
               ".:: Advertência ::.",
               IDOK,
               {},
               {}})
      .ExpectInput("Nome:", std::string("Ana"))
      .ExpectInput("Nome:", std::nullopt);
  EXPECT_EQ(MessageDlg("Deseja excluir registro?", mtConfirmation, {mbNo, mbYes}), mrNo);
  ShowMessage("Gravado");
  EXPECT_EQ(Application::MessageBox("Data/hora do servidor é muito diferente do computador local.",
                                    ".:: Advertência ::.", MB_OK | MB_ICONWARNING),
            IDOK);
  std::string name = "x";
  EXPECT_TRUE(InputQuery("Login", "Nome:", name));
  EXPECT_EQ(name, "Ana");
  EXPECT_EQ(InputBox("Login", "Nome:", "def"), "def");
  ASSERT_EQ(dialogs.Records().size(), 5u);
  const auto& r0 = dialogs.Records()[0].request;
  EXPECT_EQ(r0.caption, "Confirmação");
  EXPECT_EQ(r0.buttons, (std::vector<int>{mrYes, mrNo}));  // fixed order
  EXPECT_EQ(r0.escapeResult, mrNo);
  EXPECT_EQ(dialogs.Records()[1].request.kind, DialogKind::ShowMessage);
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

TEST(ScriptedDialogs, UnexpectedOrDifferentDialogFails) {
  std::vector<std::string> failures;
  ScriptedDialogPresenter d([&](const std::string& m) { failures.push_back(m); });
  d.Expect(mtError, "A", mrOk);
  EXPECT_EQ(MessageDlg("B", mtError, {mbYes, mbNo, mbCancel}), mrCancel);  // answered with escape
  EXPECT_EQ(MessageDlg("A", mtError, {mbOK}), mrOk);
  EXPECT_EQ(Application::MessageBox("C", "X", MB_YESNO), IDNO);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].find("text differs"), std::string::npos);
  EXPECT_NE(failures[1].find("unexpected dialog"), std::string::npos);
  d.Expect(mtError, "never", mrOk);
  EXPECT_FALSE(d.VerifyAllShown());
}

TEST(HourglassCursorTest, RestoredOnException) {
  try {
    HourglassCursor a;
    HourglassCursor b;
    EXPECT_TRUE(HourglassCursor::Active());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    throw Exception("x");
  } catch (const Exception&) {
  }
  EXPECT_FALSE(HourglassCursor::Active());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A small window: three edits, a memo, a "grid" that steps columns, OK and Cancel.
class SampleGrid : public QLineEdit, public ControlBehaviour {
 public:
  using QLineEdit::QLineEdit;
  EnterKeyAction EnterAction() const override { return EnterKeyAction::StepColumn; }
  void StepColumn() override { column = (column + 1) % 3; }
  int column = 0;
};

class TF_Sample : public TForm {
 public:
  TF_Sample() {
    setObjectName("F_Sample");
    auto* lay = new QVBoxLayout(this);
    for (auto* e : {edt1, edt2, edt3}) lay->addWidget(e);
    lay->addWidget(memo);
    lay->addWidget(grid);
    lay->addWidget(B_OK);
    lay->addWidget(B_Cancela);
    edt1->setObjectName("edt1");
    edt2->setObjectName("edt2");
    edt3->setObjectName("edt3");
    KeyPreview = true;
    OnKeyPress = [this](QChar& k) { EnterAsTab(*this, k); };
    OnShow = [this] { log.push_back("show"); };
    OnActivate = [this] { log.push_back("activate"); };
    SetButtonModalResult(B_OK, mrOk);
    SetButtonModalResult(B_Cancela, mrCancel);
    B_OK->setFocusPolicy(Qt::NoFocus);
    B_Cancela->setFocusPolicy(Qt::NoFocus);
    for (auto* e : {edt1, edt2, edt3}) {
      Events(e).OnEnter = [this, e] { log.push_back("enter " + e->objectName().toStdString()); };
    }
  }
  QLineEdit* edt1 = new QLineEdit(this);
  QLineEdit* edt2 = new QLineEdit(this);
  QLineEdit* edt3 = new QLineEdit(this);
  QPlainTextEdit* memo = new QPlainTextEdit(this);
  SampleGrid* grid = new SampleGrid(this);
  QPushButton* B_OK = new QPushButton("&OK", this);
  QPushButton* B_Cancela = new QPushButton("&Cancela", this);
  std::vector<std::string> log;
};

TEST_F(FormsTest, EnterMovesFocusAndTheGridAndMemoRules) {
  TF_Sample f;
  f.Show();
  f.edt1->setFocus();
  ASSERT_EQ(f.ActiveControl(), f.edt1);
  QTest::keyClick(f.edt1, Qt::Key_Return);
  EXPECT_EQ(f.ActiveControl(), f.edt2);
  EXPECT_EQ(QApplication::focusWidget(), f.edt2);
  QTest::keyClick(f.edt2, Qt::Key_Enter);  // keypad Enter too
  EXPECT_EQ(f.ActiveControl(), f.edt3);
  QTest::keyClick(f.edt3, Qt::Key_Return);
  EXPECT_EQ(f.ActiveControl(), f.memo);
  QTest::keyClicks(f.memo, "a");
  QTest::keyClick(f.memo, Qt::Key_Return);
  EXPECT_EQ(f.ActiveControl(), f.memo);
  EXPECT_EQ(f.memo->toPlainText(), "a\n");
  f.grid->setFocus();
  for (int expected : {1, 2, 0}) {
    QTest::keyClick(f.grid, Qt::Key_Return);
    EXPECT_EQ(f.grid->column, expected);
  }
  EXPECT_EQ(f.ActiveControl(), f.grid);
  // Tab and Backtab walk the same order (buttons take no focus).
  f.edt1->setFocus();
  QTest::keyClick(f.edt1, Qt::Key_Tab);
  EXPECT_EQ(f.ActiveControl(), f.edt2);
  QTest::keyClick(f.edt2, Qt::Key_Backtab);
  EXPECT_EQ(f.ActiveControl(), f.edt1);
  EXPECT_TRUE(dialogs.Records().empty());  // no beep, no message
}

TEST_F(FormsTest, ExitCheckThatRefusesKeepsTheFocus) {
  TF_Sample f;
  f.Show();
  int exits = 0;
  Events(f.edt2).OnExit = [&] {
    ++exits;
    if (f.edt2->text().isEmpty()) {
      MessageDlg("Campo obrigatório!", mtWarning, {mbOK});
      Abort();
    }
  };
  f.edt2->setFocus();
  dialogs.Expect(mtWarning, "Campo obrigatório!", mrOk)
      .Expect(mtWarning, "Campo obrigatório!", mrOk)
      .Expect(mtWarning, "Campo obrigatório!", mrOk);
  QTest::keyClick(f.edt2, Qt::Key_Return);  // Enter
  EXPECT_EQ(f.ActiveControl(), f.edt2);
  QTest::keyClick(f.edt2, Qt::Key_Tab);  // Tab
  EXPECT_EQ(f.ActiveControl(), f.edt2);
  f.log.clear();
  f.edt3->setFocus(Qt::MouseFocusReason);  // a click elsewhere
  EXPECT_EQ(f.ActiveControl(), f.edt2);
  EXPECT_EQ(QApplication::focusWidget(), f.edt2);
  EXPECT_EQ(f.log, std::vector<std::string>{});  // edt3 was never entered
  EXPECT_EQ(exits, 3);
  // The explicit check before a save raises to its caller.
  dialogs.Expect(mtWarning, "Campo obrigatório!", mrOk);
  EXPECT_THROW(f.RunExitCheck(), EAbort);
  EXPECT_EQ(f.ActiveControl(), f.edt2);
  f.edt2->setText("ok");
  QTest::keyClick(f.edt2, Qt::Key_Return);
  EXPECT_EQ(f.ActiveControl(), f.edt3);
  EXPECT_EQ(f.log, std::vector<std::string>{"enter edt3"});
  EXPECT_EQ(exits, 5);
  EXPECT_TRUE(handled.empty());
}

// An exit handler that sends the focus on (to the control the operator goes to next) moves it
// there without running itself again; the key or click that left the control goes no further.
TEST_F(FormsTest, AnExitHandlerThatMovesTheFocusIsNotRunAgainByIt) {
  TF_Sample f;
  f.Show();
  int exits = 0;
  Events(f.edt1).OnExit = [&] {
    ++exits;
    if (CanFocus(f.edt3)) f.SetActiveControl(f.edt3);
  };
  const std::function<void()> leave[] = {
      [&] { QTest::keyClick(f.edt1, Qt::Key_Tab); },
      [&] { QTest::keyClick(f.edt1, Qt::Key_Return); },
      [&] { f.SelectNext(f.edt1, true); },
      [&] { f.SetActiveControl(f.edt2); },
      [&] { f.edt2->setFocus(Qt::MouseFocusReason); },  // a click on the next edit
  };
  int expected = 0;
  for (int round = 0; round < 2; ++round) {
    for (const auto& go : leave) {
      f.SetActiveControl(f.edt1);
      f.log.clear();
      go();
      EXPECT_EQ(exits, ++expected);
      EXPECT_EQ(f.ActiveControl(), f.edt3);
      EXPECT_EQ(QApplication::focusWidget(), f.edt3);
      EXPECT_EQ(f.log, std::vector<std::string>{"enter edt3"});  // edt2 was never entered
    }
  }
  EXPECT_TRUE(handled.empty());
}

TEST_F(FormsTest, DefaultAndCancelButtonsAndKeyReplacement) {
  TF_Sample f;
  int ok = 0, cancel = 0;
  Connect(f.B_OK, &QPushButton::clicked, &f, [&] { ++ok; });
  Connect(f.B_Cancela, &QPushButton::clicked, &f, [&] { ++cancel; });
  f.SetDefaultButton(f.B_OK);
  f.SetCancelButton(f.B_Cancela);
  f.Show();
  f.edt1->setFocus();
  QTest::keyClick(f.edt1, Qt::Key_Return);
  QTest::keyClick(f.edt1, Qt::Key_Escape);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(cancel, 1);
  EXPECT_EQ(f.ActiveControl(), f.edt1);     // the default button took Enter
  QTest::keyClick(f.memo, Qt::Key_Return);  // a memo keeps Enter even with a default button
  EXPECT_EQ(ok, 1);
  // A control's KeyPress handler may drop or change the typed character.
  Events(f.edt1).OnKeyPress = [](QChar& k) {
    if (k == '.') k = ',';
    if (k.isLetter()) k = QChar(0);
  };
  f.edt1->setFocus();
  QTest::keyClicks(f.edt1, "1.5x");
  EXPECT_EQ(f.edt1->text(), "1,5");
  // KeyDown handlers see Qt keys and can consume them.
  std::vector<int> keys;
  Events(f.edt1).OnKeyDown = [&](int& key, Qt::KeyboardModifiers) {
    keys.push_back(key);
    if (key == Qt::Key_F3) key = 0;
  };
  QTest::keyClick(f.edt1, Qt::Key_F3);
  // Ctrl+letter types its control character (QTest drops such keys on a line edit: send it).
  std::vector<int> chars;
  Events(f.edt1).OnKeyPress = [&](QChar& k) { chars.push_back(k.unicode()); };
  QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
  QApplication::sendEvent(f.edt1, &ctrlC);
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_F3, Qt::Key_C}));
  EXPECT_EQ(chars, std::vector<int>{3});
}

TEST_F(FormsTest, ModalHookActsAndClosesWithAResult) {
  TF_Sample f;
  ScopedModalHook<TF_Sample> hook([](TF_Sample& w) {
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.InModal());
    QTest::keyClicks(w.ActiveControl(), "typed");
    w.B_OK->click();
  });
  EXPECT_EQ(f.ShowModal(), mrOk);
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.edt1->text(), "typed");
  EXPECT_EQ(f.log, (std::vector<std::string>{"show", "activate", "enter edt1"}));
  // Shown again: the window starts over.
  EXPECT_EQ(f.ShowModal(), mrOk);
  EXPECT_EQ(hook.Count(), 2);
}

TEST_F(FormsTest, CloseQueryAndCloseActionsInAModalWindow) {
  TF_Sample f;
  bool allow = false;
  int closes = 0;
  f.OnCloseQuery = [&](bool& canClose) { canClose = allow; };
  f.OnClose = [&](TCloseAction&) { ++closes; };
  {
    ScopedModalHook<TF_Sample> hook([&](TF_Sample& w) {
      w.Close();  // refused: stays open, result back to 0
      EXPECT_TRUE(w.isVisible());
      EXPECT_EQ(w.ModalResult(), mrNone);
      allow = true;
      w.B_OK->click();
      EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_EQ(closes, 1);
  }

  // An error of the close handler goes to the application's handler; the window stays open.
  bool fail = true;
  f.OnClose = [&](TCloseAction&) {
    if (fail) throw Exception("close failed");
  };
  ScopedModalHook<TF_Sample> hook([&](TF_Sample& w) {
    w.B_Cancela->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.ModalResult(), mrNone);
    fail = false;
    w.B_Cancela->click();
  });
  EXPECT_EQ(f.ShowModal(), mrCancel);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(handled, std::vector<std::string>{"close failed"});
}

TEST_F(FormsTest, HookThatLeavesTheWindowOpenIsAFailure) {
  std::vector<std::string> failures;
  ModalHooks::SetFailure([&](const std::string& m) { failures.push_back(m); });
  TF_Sample f;
  {
    ScopedModalHook<TF_Sample> hook([](TF_Sample&) {});
    EXPECT_EQ(f.ShowModal(), mrCancel);
  }
  EXPECT_EQ(failures.size(), 1u);
  int unhooked = 0;
  ModalHooks::SetUnhooked([&](TForm&) { ++unhooked; });
  EXPECT_EQ(f.ShowModal(), mrCancel);  // no nested loop, no hang
  EXPECT_EQ(unhooked, 1);
  EXPECT_EQ(failures.size(), 2u);
}

TEST_F(FormsTest, RealModalLoopEndsWithTheButtonResult) {
  ModalHooks::SetUnhooked(nullptr);
  TF_Sample f;
  QTimer::singleShot(0, &f, [&] { f.B_Cancela->click(); });
  EXPECT_EQ(f.ShowModal(), mrCancel);
  QTimer::singleShot(0, &f, [&] { f.close(); });  // the window's close box
  EXPECT_EQ(f.ShowModal(), mrCancel);
}

// The sample window with a default and a cancel button and one that closes it from its handler.
class TF_Closable : public TF_Sample {
 public:
  explicit TF_Closable(const char* name) {
    setObjectName(name);
    layout()->addWidget(B_Fecha);
    B_Fecha->setObjectName("B_Fecha");
    Connect(B_Fecha, &QPushButton::clicked, this, [this] { Close(); });
    SetDefaultButton(B_OK);
    SetCancelButton(B_Cancela);
  }
  QPushButton* B_Fecha = new QPushButton("&Fecha", this);
};

// Adds a button whose click runs fn.
QPushButton* AddButton(TF_Closable& w, const char* name, std::function<void()> fn) {
  auto* b = new QPushButton(QString("&") + name, &w);
  b->setObjectName(name);
  w.layout()->addWidget(b);
  Connect(b, &QPushButton::clicked, &w, std::move(fn));
  return b;
}

// Every way an operator ends a modal window, in its real loop.
struct CloseRoad {
  const char* name;
  int result;
  std::function<void(TF_Closable&)> act;
};
const CloseRoad kCloseRoads[] = {
    {"its OK button", mrOk, [](TF_Closable& w) { kbtest::Click(w.B_OK); }},
    {"its Cancel button", mrCancel, [](TF_Closable& w) { kbtest::Click(w.B_Cancela); }},
    {"Enter (default button)", mrOk, [](TF_Closable& w) { QTest::keyClick(w.edt1, Qt::Key_Return); }},
    {"Escape (cancel button)", mrCancel, [](TF_Closable& w) { QTest::keyClick(w.edt1, Qt::Key_Escape); }},
    {"Alt+F4 or the close box", mrCancel, [](TF_Closable& w) { kbtest::CloseByWindowManager(&w); }},
    {"Close() in a handler", mrCancel, [](TF_Closable& w) { kbtest::Click(w.B_Fecha); }},
};

// Runs `handler` from a click in an outer window's real modal loop (shown from a guarded
// handler), which then closes by its OK button.
void InOuterLoop(const std::function<void(TF_Closable& outer)>& handler) {
  TF_Closable outer("F_Outer");
  AddButton(outer, "B_Abre", [&] { handler(outer); });
  kbtest::NextModal<TF_Closable> o("F_Outer", [&](TF_Closable& w) {
    kbtest::Click(w, "B_Abre");
    kbtest::Click(w.B_OK);
  });
  int outerResult = 0;
  RunGuarded([&] { outerResult = outer.ShowModal(); });
  EXPECT_EQ(outerResult, mrOk);
}

// Where the window is shown from: the test itself, guarded handlers, a click handler, and a
// handler running inside another window's real modal loop.
struct ShowContext {
  const char* name;
  std::function<int(const std::function<int()>& show)> run;
};
const ShowContext kShowContexts[] = {
    {"top level", [](const std::function<int()>& show) { return show(); }},
    {"a guarded handler",
     [](const std::function<int()>& show) {
       int r = -1;
       RunGuarded([&] { r = show(); });
       return r;
     }},
    {"nested guarded handlers",
     [](const std::function<int()>& show) {
       int r = -1;
       RunGuarded([&] { RunGuarded([&] { RunGuarded([&] { r = show(); }); }); });
       return r;
     }},
    {"a click handler of a modeless window",
     [](const std::function<int()>& show) {
       int r = -1;
       TF_Closable owner("F_Owner");
       QPushButton* abre = AddButton(owner, "B_Abre", [&] { r = show(); });
       owner.Show();
       kbtest::Click(abre);
       EXPECT_TRUE(owner.isVisible());
       return r;
     }},
    {"inside two other real modal loops",
     [](const std::function<int()>& show) {
       int r = -1;
       TF_Closable middle("F_Middle");
       AddButton(middle, "B_Abre", [&] { r = show(); });
       InOuterLoop([&](TF_Closable& outer) {
         kbtest::NextModal<TF_Closable> m("F_Middle", [&](TF_Closable& w) {
           kbtest::Click(w, "B_Abre");
           EXPECT_TRUE(w.isVisible());  // the inner window's result is its own
           kbtest::Click(w.B_Cancela);
         });
         EXPECT_EQ(middle.ShowModal(), mrCancel);
         EXPECT_TRUE(outer.isVisible());
       });
       return r;
     }},
    {"a worker's synchronized call while a handler of another real modal loop waits",
     [](const std::function<int()>& show) {
       // As a background job's message shows while the operator's close still runs: the
       // handler processes events until the worker's call, which opens the window, returned.
       int r = -1;
       InOuterLoop([&](TF_Closable& outer) {
         std::atomic<bool> done{false};
         std::thread worker([&] {
           Synchronize([&] { r = show(); });
           done = true;
         });
         EXPECT_TRUE(kbtest::WaitUntil([&] { return done.load(); }));
         worker.join();
         EXPECT_TRUE(outer.isVisible());
       });
       return r;
     }},
};

TEST_F(FormsTest, RealModalLoopEndsByEveryRoadAtAnyDepth) {
  ModalHooks::SetUnhooked(nullptr);
  kbtest::ModalWatch watch;
  for (const auto& context : kShowContexts) {
    for (const auto& road : kCloseRoads) {
      SCOPED_TRACE(std::string(road.name) + " from " + context.name);
      TF_Closable f("F_Closable");
      const int depth = GuardDepth();
      bool loopRan = false;
      kbtest::NextModal<TF_Closable> arm("F_Closable", [&](TF_Closable& w) {
        loopRan = w.InModalLoop();
        road.act(w);
        EXPECT_FALSE(w.isVisible());  // closed by the road itself, not when the outer handler ends
      });
      EXPECT_EQ(context.run([&] { return f.ShowModal(); }), road.result);
      EXPECT_TRUE(loopRan);
      EXPECT_FALSE(f.isVisible());
      EXPECT_EQ(GuardDepth(), depth);
    }
  }
  EXPECT_TRUE(handled.empty());
}

TEST_F(FormsTest, RealModalLoopKeepsTheWindowOpenWhileItsCloseIsRefused) {
  ModalHooks::SetUnhooked(nullptr);
  kbtest::ModalWatch watch;
  TF_Closable f("F_Closable");
  int queries = 0;
  f.OnCloseQuery = [&](bool& canClose) { canClose = ++queries > 1; };
  kbtest::NextModal<TF_Closable> arm([&](TF_Closable& w) {
    kbtest::Click(w.B_OK);  // refused: open, in its loop, no result
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.InModalLoop());
    EXPECT_EQ(w.ModalResult(), mrNone);
    QTest::keyClick(w.edt1, Qt::Key_Escape);
  });
  int r = -1;
  RunGuarded([&] { RunGuarded([&] { r = f.ShowModal(); }); });
  EXPECT_EQ(r, mrCancel);
  EXPECT_EQ(queries, 2);
}

TEST_F(FormsTest, AResultForAnOuterWindowActsWhenItsOwnHandlerEnds) {
  ModalHooks::SetUnhooked(nullptr);
  kbtest::ModalWatch watch;
  TF_Closable outer("F_Outer"), inner("F_Inner");
  // The inner window's button ends the outer window: the outer one closes only when the outer
  // handler that opened the inner loop returns, as its own loop would see it.
  QPushButton* fechaOutra = AddButton(inner, "B_FechaOutra", [&] { outer.SetModalResult(mrYes); });
  bool outerOpenAfterInner = false;
  int innerResult = -1;
  QPushButton* abre = AddButton(outer, "B_Abre", [&] {
    kbtest::NextModal<TF_Closable> in("F_Inner", [&](TF_Closable& w) {
      kbtest::Click(fechaOutra);
      EXPECT_TRUE(outer.isVisible());
      EXPECT_TRUE(w.isVisible());
      kbtest::Click(w.B_OK);
    });
    innerResult = inner.ShowModal();
    outerOpenAfterInner = outer.isVisible() && outer.InModalLoop();
  });
  kbtest::NextModal<TF_Closable> out("F_Outer", [&](TF_Closable&) { kbtest::Click(abre); });
  int r = -1;
  RunGuarded([&] { r = outer.ShowModal(); });
  EXPECT_EQ(innerResult, mrOk);
  EXPECT_TRUE(outerOpenAfterInner);
  EXPECT_EQ(r, mrYes);

  // A result set before an inner loop is kept through it and acted on after the handler.
  TF_Closable first("F_First"), second("F_Second");
  QPushButton* abre2 = AddButton(first, "B_Abre", [&] {
    first.SetModalResult(mrOk);
    kbtest::NextModal<TF_Closable> s("F_Second", [](TF_Closable& w) { kbtest::Click(w.B_Cancela); });
    EXPECT_EQ(second.ShowModal(), mrCancel);
    EXPECT_TRUE(first.isVisible());
  });
  kbtest::NextModal<TF_Closable> f("F_First", [&](TF_Closable&) { kbtest::Click(abre2); });
  RunGuarded([&] { r = first.ShowModal(); });
  EXPECT_EQ(r, mrOk);
}

// A background job's message, opened over a window in its real loop by the job's synchronized
// call, answered; the operator's next click, on the window below, comes while the message's loop
// is still returning (the same event): the window below acts on it at once, as the message's
// closed loop holds back nothing.
TEST_F(FormsTest, AClickRightAfterAMessageClosedActsWhileTheMessagesLoopReturns) {
  ModalHooks::SetUnhooked(nullptr);
  kbtest::ModalWatch watch;
  TF_Closable window("F_Janela"), message("F_Mensagem");
  bool closedByTheClick = false;
  kbtest::NextModal<TF_Closable> w("F_Janela", [&](TF_Closable& j) {
    kbtest::NextModal<TF_Closable> m("F_Mensagem", [&](TF_Closable& msg) {
      kbtest::Click(msg.B_OK);
      EXPECT_FALSE(msg.isVisible());
      kbtest::Click(j.B_OK);
      closedByTheClick = !j.isVisible();
    });
    std::atomic<bool> done{false};
    std::thread job([&] {
      Synchronize([&] { EXPECT_EQ(message.ShowModal(), mrOk); });
      done = true;
    });
    EXPECT_TRUE(kbtest::WaitUntil([&] { return done.load(); }));
    job.join();
    EXPECT_TRUE(m.Acted());
  });
  int r = -1;
  RunGuarded([&] { r = window.ShowModal(); });
  EXPECT_EQ(r, mrOk);
  EXPECT_TRUE(closedByTheClick);
}

// A handler of the window's own loop that processes events while it waits (a label batch waiting
// for the printer's lock as the window opens): the operator acts on the window once it ended, so
// that the window closes at his click instead of when that handler ends.
TEST_F(FormsTest, AnArmActsOnceNoHandlerOfTheWindowsLoopRuns) {
  ModalHooks::SetUnhooked(nullptr);
  kbtest::ModalWatch watch;
  TF_Closable window("F_Janela");
  bool esperando = false, agiuNaEspera = true, fechouNoClique = false;
  kbtest::NextModal<TF_Closable> w("F_Janela", [&](TF_Closable& j) {
    agiuNaEspera = esperando;
    kbtest::Click(j.B_OK);
    fechouNoClique = !j.isVisible();
  });
  // The first event of the window's loop.
  QTimer::singleShot(0, &window, [&] {
    RunGuarded([&] {
      esperando = true;
      QElapsedTimer relogio;
      relogio.start();
      while (relogio.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      esperando = false;
    });
  });
  int r = -1;
  RunGuarded([&] { r = window.ShowModal(); });
  EXPECT_EQ(r, mrOk);
  EXPECT_TRUE(w.Acted());
  EXPECT_FALSE(agiuNaEspera);
  EXPECT_TRUE(fechouNoClique);
}

// A window's key handler that opens another window in its real loop, where the operator types
// keys: the key that opened it, left to the control and travelling up to the window when the
// control ignores it, is not acted on a second time (the window would open again).
TEST_F(FormsTest, AKeyWhoseHandlerRanAModalLoopIsActedOnOnce) {
  ModalHooks::SetUnhooked(nullptr);
  kbtest::ModalWatch watch;
  TF_Closable outer("F_Outer"), inner("F_Inner");
  int aberturas = 0;
  outer.OnKeyDown = [&](int& key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_F7) return;
    ++aberturas;
    inner.ShowModal();
  };
  kbtest::NextModal<TF_Closable> out("F_Outer", [&](TF_Closable& w) {
    w.edt1->setFocus();
    kbtest::NextModal<TF_Closable> in("F_Inner", [&](TF_Closable& i) {
      QTest::keyClicks(i.edt1, "12");
      QTest::keyClick(i.edt1, Qt::Key_Escape);
    });
    kbtest::Key(w, Qt::Key_F7);
    EXPECT_TRUE(in.Acted());
    kbtest::Click(w.B_Cancela);
  });
  RunGuarded([&] { outer.ShowModal(); });
  EXPECT_EQ(aberturas, 1);
}

TEST_F(FormsTest, MessageBoxesCloseByTheirButtonsInsideHandlersAndModalLoops) {
  ModalHooks::SetUnhooked(nullptr);
  kbtest::ModalWatch watch;
  QtDialogPresenter qt;
  DialogPresenter* previous = SetDialogPresenter(&qt);
  int answer = -1;
  TF_Closable f("F_Closable");
  QPushButton* pergunta = AddButton(f, "B_Pergunta", [&] {
    kbtest::NextModal<QMessageBox> box(
        [](QMessageBox& b) { kbtest::Click(kbtest::ButtonWithText(b, "&Não")); });
    answer = MessageDlg("Confirma?", mtConfirmation, {mbYes, mbNo});
  });
  kbtest::NextModal<TF_Closable> arm([&](TF_Closable& w) {
    kbtest::Click(pergunta);
    {
      kbtest::NextModal<QMessageBox> box([](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); });
      RunGuarded([] { ShowMessage("Pronto"); });
    }
    kbtest::Click(w.B_OK);
  });
  int r = -1;
  RunGuarded([&] { r = f.ShowModal(); });
  SetDialogPresenter(previous);
  EXPECT_EQ(answer, mrNo);
  EXPECT_EQ(r, mrOk);
}

TEST_F(FormsTest, LanguageSwitchUpdatesOpenWindows) {
  auto& d = LanguageDispatcher::Instance();
  d.SetActiveLanguage(1);
  TF_Sample f;
  TranslatedTexts t(&f, "siLang_F_Sample");
  t.AddString("IDS_0", {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"});
  t.AddString("IDS_1", {"Listagem ", "", "Report"});
  t.AddCaption(f.B_OK, {"&Grava", "&Graba", "&Save"});
  t.AddCaption(&f, {"Relatorio", "Reporte", "Report"});
  t.AddHint(f.B_OK, {"Gravar", "Grabar", "Save"});
  EXPECT_EQ(f.B_OK->text(), "&Grava");
  d.SetActiveLanguage(3);
  EXPECT_EQ(f.B_OK->text(), "&Save");
  EXPECT_EQ(f.windowTitle(), "Report");
  EXPECT_EQ(f.B_OK->toolTip(), "Save");
  EXPECT_EQ(t.GetText("IDS_0"), "Do you delete record?");
  d.SetActiveLanguage(2);
  EXPECT_EQ(t.GetText("IDS_1"), "Listagem ");  // missing Spanish text: Portuguese
  EXPECT_EQ(t.GetText("IDS_9"), "");
  d.SetActiveLanguage(7);
  EXPECT_EQ(d.ActiveLanguage(), 1);
  EXPECT_EQ(f.B_OK->text(), "&Grava");
  {
    auto* b = new QPushButton(&f);
    t.AddCaption(b, {"a", "b", "c"});
    delete b;
    d.SetActiveLanguage(3);  // a component gone is skipped
  }
  d.SetActiveLanguage(1);
}

TEST(Sound, MissingFileOrNoDeviceBeeps) {
  QTemporaryDir dir;
  SetSoundFolder(dir.path().toStdString());
  std::vector<std::string> heard;
  SetSoundObserver([&](const std::string& s) { heard.push_back(s); });
  EXPECT_EQ(SoundFile("c:\\work\\Erro.wav"), dir.path().toStdString() + "/Erro.wav");
  EXPECT_FALSE(SoundFileExists("c:\\work\\Erro.wav"));
  PlaySound("c:\\work\\Erro.wav");
  EXPECT_EQ(heard, std::vector<std::string>{""});
  std::ofstream(dir.path().toStdString() + "/Erro.wav") << "RIFF";
  EXPECT_TRUE(SoundFileExists("c:\\work\\Erro.wav"));
  heard.clear();
  PlaySound("c:\\work\\Erro.wav");
  ASSERT_EQ(heard.size(), 1u);  // played, or the beep when this machine has no audio device
  SetSoundObserver(nullptr);
  SetSoundFolder("");
}

TEST(SynchronizeTest, RunsOnTheGuiThreadAndCarriesErrorsBack) {
  std::thread::id ranOn;
  bool caught = false;
  bool done = false;
  std::thread worker([&] {
    Synchronize([&] { ranOn = std::this_thread::get_id(); });
    try {
      Synchronize([] { throw Exception("gui failed"); });
    } catch (const Exception& e) {
      caught = e.Message() == "gui failed";
    }
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(caught);
  int n = 0;
  Synchronize([&] { ++n; });  // on the GUI thread: runs at once
  EXPECT_EQ(n, 1);
}

}  // namespace
