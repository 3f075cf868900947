#include "forms/NumEdit.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "forms/Form.h"
#include "forms/core/SysUtils.h"

namespace {

struct NumEditTest : ::testing::Test {
  int beeps = 0;
  void SetUp() override {
    TNumEdit::SetBeep([this] { ++beeps; });
  }
  void TearDown() override { TNumEdit::SetBeep(nullptr); }
};

TEST_F(NumEditTest, TextReadsAsDigitsAndTheFirstSeparator) {
  const std::pair<const char*, double> cases[] = {
      {"1.234,56", 1234.56}, {"-0,50", -0.5}, {"-", 0},    {"", 0},   {"12,3,4", 12.34},
      {"R$ 7", 7},           {"1.234", 1234}, {",5", 0.5}, {"5-", 5}, {"-1.000.000,1", -1000000.1},
  };
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(TNumEdit::TextoParaValor(text), value) << text;
  // The separator is the process's.
  auto& fs = forms::FormatSettings();
  const auto saved = fs;
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ',';
  EXPECT_DOUBLE_EQ(TNumEdit::TextoParaValor("1,234.56"), 1234.56);
  fs = saved;
}

TEST_F(NumEditTest, ValueIsWrittenInFixedNotationAndDrawnWithSeparators) {
  TNumEdit edit(nullptr, "edVias");
  edit.setText("edVias");
  EXPECT_EQ(edit.Value(), 0);  // the placeholder text
  edit.SetValue(1234.5);
  EXPECT_EQ(edit.text(), "1234,50");
  EXPECT_EQ(edit.DisplayText(), "1.234,50");
  edit.SetShowSeparator(false);
  EXPECT_EQ(edit.DisplayText(), "1234,50");
  edit.SetDecimals(0);
  EXPECT_EQ(edit.text(), "1235");
  edit.SetValue(-3);
  EXPECT_EQ(edit.text(), "-3");
  EXPECT_EQ(edit.Value(), -3);
  const QImage drawn = edit.grab().toImage();  // draws the value itself without the focus
  EXPECT_FALSE(drawn.isNull());
}

struct KeyCase {
  const char* text;
  int cursor;
  bool selectAll;
  int decimals;
  char key;  // '\b' for backspace
  const char* result;
  int resultCursor;  // -1: not checked
  int beeps;
};

TEST_F(NumEditTest, KeysAreFilteredAsANumberIsTyped) {
  const KeyCase cases[] = {
      {"12", 2, false, 2, 'a', "12", 2, 1},  // a letter beeps and changes nothing
      {"12", 2, false, 2, '3', "123", 3, 0},
      {"12", 2, false, 0, ',', "12", 2, 1},      // no decimals: no separator
      {"12", 2, false, 2, '.', "12,", 3, 0},     // "." stands for the separator
      {"1,23", 4, false, 2, '4', "1,23", 4, 1},  // decimal part full, caret at the end
      {"1,23", 2, false, 2, '4', "1,42", 3, 0},  // inside the decimal part: last digit dropped
      {"1,23", 4, false, 2, '\b', "1,2", 3, 0},
      {"1,23", 1, false, 2, '9', "19,23", 2, 0},  // integer part is free
      {"5", 1, false, 2, '-', "-5", 2, 0},
      {"-5", 2, false, 2, '-', "5", 1, 0},
      {"0", 1, false, 2, '-', "0", 1, 0},
      {"-5", 0, false, 2, '3', "-5", 0, 1},  // nothing in front of the minus sign
      {"-5", 0, false, 2, '-', "5", 0, 0},
      {"1,5", 0, false, 2, ',', "1,5", 2, 0},      // a second separator moves the caret after the first
      {"12345", 2, false, 2, ',', "12,34", 3, 0},  // at most Decimals digits follow the new separator
      {"123", 0, true, 2, '-', "-", 1, 0},         // all selected: typed normally
      {"1,23", 0, true, 2, '7', "7", 1, 0},
      {"1,23", 0, true, 2, ',', ",", 1, 0},
  };
  for (const auto& c : cases) {
    TNumEdit edit;
    edit.SetDecimals(static_cast<uint8_t>(c.decimals));
    edit.setText(c.text);
    edit.setCursorPosition(c.cursor);
    if (c.selectAll) edit.selectAll();
    beeps = 0;
    if (c.key == '\b')
      QTest::keyClick(&edit, Qt::Key_Backspace);
    else
      QTest::keyClick(&edit, c.key);
    const std::string where = std::string(c.text) + " @" + std::to_string(c.cursor) + " + " + c.key;
    EXPECT_EQ(edit.text().toStdString(), c.result) << where;
    if (c.resultCursor >= 0) {
      EXPECT_EQ(edit.cursorPosition(), c.resultCursor) << where;
    }
    EXPECT_EQ(beeps, c.beeps) << where;
  }
}

// The numeric edit above a neighbour to move the focus to.
void LayOut(QWidget* window, TNumEdit* edit, QLineEdit* other) {
  auto* layout = new QVBoxLayout(window);
  layout->addWidget(edit);
  layout->addWidget(other);
}

void Range(TNumEdit* edit) {
  edit->SetMinValue(1);
  edit->SetMaxValue(10);
}

void LeaveFor(QLineEdit* other) {
  other->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

// A plain window with the numeric edit and a neighbour to move the focus to.
struct RangeWindow {
  QWidget window;
  TNumEdit* edit = new TNumEdit(&window, "edQuantidade");
  QLineEdit* other = new QLineEdit(&window);
  RangeWindow() {
    LayOut(&window, edit, other);
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus(Qt::OtherFocusReason);  // the edit is entered by each test
    QCoreApplication::processEvents();
    Range(edit);
  }
  void Leave() { LeaveFor(other); }
};

TEST_F(NumEditTest, LeavingOutOfRangeBeepsAndKeepsTheFocus) {
  RangeWindow w;
  int exits = 0;
  QObject::connect(w.edit, &TNumEdit::exited, [&] { ++exits; });
  w.edit->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(w.edit->hasFocus());
  w.edit->SetValue(11);
  w.Leave();
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(w.edit->hasFocus());
  EXPECT_EQ(w.edit->selectedText(), "11,00");

  // OnOutOfRange replaces the beep.
  int calls = 0;
  w.edit->OnOutOfRange = [&](TNumEdit* sender) {
    EXPECT_EQ(sender, w.edit);
    ++calls;
  };
  w.edit->SetValue(0.5);
  w.Leave();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(w.edit->hasFocus());

  w.edit->SetValue(10);
  w.Leave();
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(w.other->hasFocus());
}

TEST_F(NumEditTest, NoRangeWhenBothBoundsAreZeroAndFocusShowsThePlainNumber) {
  RangeWindow w;
  w.edit->SetMinValue(0);
  w.edit->SetMaxValue(0);
  w.edit->setText("1.234,5");  // as pasted
  w.edit->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(w.edit->text(), "1234,50");
  EXPECT_EQ(w.edit->selectedText(), "1234,50");
  w.edit->SetValue(-99999);
  w.Leave();
  EXPECT_EQ(beeps, 0);
  EXPECT_TRUE(w.other->hasFocus());
  EXPECT_EQ(w.edit->DisplayText(), "-99.999,00");
}

// In a window of the system the range check is the control's exit handling: out of range, the
// window's exit handler of the control does not run and the focus stays.
struct RangeForm : forms::TForm {
  TNumEdit* edit = new TNumEdit(this, "edQuantidade");
  QLineEdit* other = new QLineEdit(this);
  RangeForm() {
    LayOut(this, edit, other);
    Range(edit);
  }
  void Leave() { LeaveFor(other); }
};

TEST_F(NumEditTest, OutOfRangeInAWindowKeepsTheFocusWithoutTheExitHandler) {
  RangeForm f;
  f.Show();
  QCoreApplication::processEvents();
  f.edit->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  ASSERT_TRUE(f.edit->hasFocus());
  int exits = 0, emitted = 0;
  forms::Events(f.edit).OnExit = [&] { ++exits; };
  QObject::connect(f.edit, &TNumEdit::exited, [&] { ++emitted; });

  f.edit->SetValue(11);
  f.Leave();
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(exits, 0) << "the window's exit handler runs only after the range check passed";
  EXPECT_EQ(emitted, 0);
  EXPECT_TRUE(f.edit->hasFocus());
  EXPECT_EQ(f.edit->selectedText(), "11,00");

  f.edit->SetValue(10);
  f.Leave();
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(emitted, 1);
  EXPECT_TRUE(f.other->hasFocus());
  f.Close();
}

}  // namespace
