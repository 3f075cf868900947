#pragma once
// TNumEdit: the edit control for numbers. With the focus it shows the plain number and lets only a
// valid number with at most Decimals decimals be typed; without it, it draws the value formatted
// with thousands separators. An optional range is enforced when the focus leaves.
//
// The decimal separator is the process's (forms::FormatSettings()); "," and "." typed both stand
// for it. There is no design time here: a text equal to the control's name still reads as 0.
//
// A control of the platform, used by the library's windows and by the host's: in a TForm the
// range check is the control's own exit handling (ControlExit), so a value out of range keeps
// the focus before the control's OnExit runs; in any other window the control checks when its
// focus leaves and takes the focus back.
#include <QLineEdit>
#include <functional>
#include <string>

#include "forms/Form.h"

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TNumEdit : public QLineEdit, public forms::ControlBehaviour {
  Q_OBJECT
 public:
  explicit TNumEdit(QWidget* parent = nullptr, const QString& name = QString());

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  uint8_t Decimals() const { return FDecimals; }
  void SetDecimals(uint8_t value);
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double value) { FMaxValue = value; }
  double MinValue() const { return FMinValue; }
  void SetMinValue(double value) { FMinValue = value; }
  bool ShowSeparator() const { return FShowSeparator; }
  void SetShowSeparator(bool value);
  double Value() const;
  void SetValue(double value);

  // Called instead of the beep when the range check fails.
  std::function<void(TNumEdit* sender)> OnOutOfRange;

  // The number a text stands for: "0" followed by its digits and its first decimal separator,
  // negated when the text begins with "-".
  static double TextoParaValor(const std::string& text);
  // The text drawn without the focus.
  QString DisplayText() const;

  // The beep of refused keys and failed range checks (QApplication::beep unless replaced).
  static void SetBeep(std::function<void()> beep);

  // The range check as the window's exit handling: refuses (forms::EAbort) out of range.
  void ControlExit() override;

 signals:
  // The focus left and the range check passed.
  void exited();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  static void Beep();
  bool InRange() const;
  void OutOfRange();
  QChar Separator() const;
  QString FixedText(double value) const;
  bool AllSelected() const;
  bool TrocaSinal();
  bool TrataSeparadorDecimal();
  bool LimitaCasasDecimais(bool backspace);
  void TypeKey(QKeyEvent* event, const QString& text);

  TAlignment FAlignment = TAlignment::taRightJustify;
  uint8_t FDecimals = 2;
  double FMaxValue = 0;
  double FMinValue = 0;
  bool FShowSeparator = true;
  bool selectAfterClick_ = false;
};
