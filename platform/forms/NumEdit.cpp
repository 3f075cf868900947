#include "forms/NumEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <charconv>
#include <mutex>

#include "forms/core/SysUtils.h"

namespace {

std::mutex g_beepMutex;
std::function<void()> g_beep;

Qt::Alignment ToQt(TAlignment a) {
  switch (a) {
    case TAlignment::taLeftJustify:
      return Qt::AlignLeft | Qt::AlignVCenter;
    case TAlignment::taCenter:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case TAlignment::taRightJustify:
      break;
  }
  return Qt::AlignRight | Qt::AlignVCenter;
}

std::string DecimalMask(uint8_t decimals, bool separators) {
  std::string mask = separators ? ",0" : "0";
  if (decimals > 0) mask += "." + std::string(decimals, '0');
  return mask;
}

}  // namespace

TNumEdit::TNumEdit(QWidget* parent, const QString& name) : QLineEdit(parent) {
  if (!name.isEmpty()) setObjectName(name);
  setAlignment(ToQt(FAlignment));
}

void TNumEdit::SetBeep(std::function<void()> beep) {
  std::lock_guard lock(g_beepMutex);
  g_beep = std::move(beep);
}

void TNumEdit::Beep() {
  std::function<void()> beep;
  {
    std::lock_guard lock(g_beepMutex);
    beep = g_beep;
  }
  if (beep)
    beep();
  else
    QApplication::beep();
}

QChar TNumEdit::Separator() const {
  return QChar::fromLatin1(forms::FormatSettings().DecimalSeparator);
}

double TNumEdit::TextoParaValor(const std::string& text) {
  const char separator = forms::FormatSettings().DecimalSeparator;
  std::string digits = "0";
  bool separatorTaken = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == separator && !separatorTaken) {
      digits += '.';  // converted below in the C notation
      separatorTaken = true;
    }
  }
  double value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits != "0" && !text.empty() && text[0] == '-') value = -value;
  return value;
}

double TNumEdit::Value() const {
  if (text() == objectName()) return 0;
  return TextoParaValor(text().toStdString());
}

QString TNumEdit::FixedText(double value) const {
  return QString::fromStdString(forms::FormatFloat(DecimalMask(FDecimals, false), value));
}

void TNumEdit::SetValue(double value) {
  setText(FixedText(value));
  if (hasFocus()) selectAll();
  update();
}

void TNumEdit::SetDecimals(uint8_t value) {
  const double current = Value();
  FDecimals = value;
  SetValue(current);
}

void TNumEdit::SetShowSeparator(bool value) {
  if (FShowSeparator == value) return;
  FShowSeparator = value;
  update();
}

void TNumEdit::SetAlignment(TAlignment value) {
  if (FAlignment == value) return;
  FAlignment = value;
  setAlignment(ToQt(value));
  if (hasFocus()) selectAll();
  update();
}

QString TNumEdit::DisplayText() const {
  return QString::fromStdString(forms::FormatFloat(DecimalMask(FDecimals, FShowSeparator), Value()));
}

bool TNumEdit::AllSelected() const {
  return hasSelectedText() && selectedText().size() == text().size();
}

void TNumEdit::TypeKey(QKeyEvent* event, const QString& text) {
  QKeyEvent typed(event->type(), event->key(), event->modifiers(), text, event->isAutoRepeat(),
                  static_cast<ushort>(event->count()));
  QLineEdit::keyPressEvent(&typed);
}

bool TNumEdit::TrocaSinal() {
  if (AllSelected()) return false;  // typed normally
  const double value = Value();
  const int pos = cursorPosition();
  QString t = text();
  if (value > 0) {
    setText(t.prepend(QLatin1Char('-')));
    setCursorPosition(pos + 1);
  } else if (value < 0) {
    setText(t.mid(1));
    setCursorPosition(std::max(pos - 1, 0));
  }
  return true;
}

bool TNumEdit::TrataSeparadorDecimal() {
  const QString t = text();
  const auto at = t.indexOf(Separator());
  if (at >= 0 && !AllSelected()) {
    setCursorPosition(static_cast<int>(at) + 1);
    return true;
  }
  if (!AllSelected()) {
    const int pos = cursorPosition();
    if (pos + FDecimals < t.size()) {
      setText(t.left(pos + FDecimals));
      setCursorPosition(pos);
    }
  }
  return false;
}

bool TNumEdit::LimitaCasasDecimais(bool backspace) {
  const QString t = text();
  const auto at = t.indexOf(Separator());
  const int pos = cursorPosition();
  if (at < 0 || pos <= at || hasSelectedText() || t.size() - at - 1 < FDecimals) return false;
  if (pos < t.size()) {
    setText(t.left(t.size() - 1));  // the typed digit takes a place inside the decimal part
    setCursorPosition(pos);
    return false;
  }
  if (backspace) return false;
  Beep();
  return true;
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool backspace = key == Qt::Key_Backspace;
  const bool clipboard = event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste) ||
                         event->matches(QKeySequence::Cut);
  QString typed = event->text();
  // Keys that type no character (navigation, Delete, function keys) and the keys the window
  // handles (Enter, Escape, Tab) keep the edit's usual handling.
  const bool passThrough =
      !backspace && !clipboard &&
      (typed.isEmpty() || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
       key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete);
  if (passThrough) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const QChar separator = Separator();
  QChar c = typed.isEmpty() ? QChar() : typed.at(0);
  if (c == QLatin1Char(',') || c == QLatin1Char('.')) c = separator;
  const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
  const bool minus = c == QLatin1Char('-');
  const bool isSeparator = !typed.isEmpty() && c == separator;
  bool allowed = backspace || clipboard || ((digit || minus || isSeparator) && typed.size() == 1);
  if (allowed && !minus && Value() < 0 && cursorPosition() == 0 && !hasSelectedText()) allowed = false;
  if (allowed && isSeparator && FDecimals == 0) allowed = false;
  if (!allowed) {
    Beep();
    event->accept();
    return;
  }
  if (minus) {
    if (TrocaSinal()) {
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (isSeparator) {
    if (TrataSeparadorDecimal()) {
      event->accept();
      return;
    }
    TypeKey(event, QString(separator));
    return;
  }
  if (LimitaCasasDecimais(backspace)) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
  setText(FixedText(Value()));
  QLineEdit::focusInEvent(event);
  selectAll();
  selectAfterClick_ = event->reason() == Qt::MouseFocusReason;
}

void TNumEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  if (selectAfterClick_) {
    selectAfterClick_ = false;
    selectAll();
  }
}

bool TNumEdit::InRange() const {
  const double value = Value();
  return (FMinValue == 0 && FMaxValue == 0) || (FMinValue <= value && value <= FMaxValue);
}

void TNumEdit::OutOfRange() {
  if (OnOutOfRange)
    OnOutOfRange(this);
  else
    Beep();
  selectAll();
}

void TNumEdit::ControlExit() {
  if (!InRange()) {
    OutOfRange();
    throw forms::EAbort();  // the window gives the focus back; its exit handler does not run
  }
  update();
  emit exited();
}

void TNumEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Switching windows or opening a popup is not leaving the field.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  // A window of the system has run the check as this control's exit handling.
  if (dynamic_cast<forms::TForm*>(window())) {
    if (hasFocus()) selectAll();  // refused: the focus came back before this event arrived
    update();
    return;
  }
  if (InRange()) {
    update();
    emit exited();
    return;
  }
  OutOfRange();
  // Qt cannot refuse a focus change; the focus is taken back as soon as this one completes.
  QTimer::singleShot(0, this, [this] {
    setFocus(Qt::OtherFocusReason);
    selectAll();
  });
}

void TNumEdit::paintEvent(QPaintEvent* event) {
  if (hasFocus()) {
    QLineEdit::paintEvent(event);
    return;
  }
  QPainter painter(this);
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
  QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
  const QMargins margins = textMargins();
  r = r.marginsRemoved(margins);
  if (margins.isNull()) {
    // Without margins of its own the text keeps a quarter of the character height from the edges.
    const int inset = std::min(fontMetrics().height(), QFontMetrics(QApplication::font()).height()) / 4;
    r.adjust(inset, 0, -inset, 0);
  }
  painter.setFont(font());
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  painter.drawText(r, static_cast<int>(ToQt(FAlignment)), DisplayText());
}
