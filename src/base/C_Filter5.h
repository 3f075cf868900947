#pragma once
// TFilter5: the modal filter dialog base with OK and Cancel; Enter moves to the next field.
#include <QFrame>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/Form.h"

class TFilter5 : public forms::TForm {
  Q_OBJECT

 public:
  explicit TFilter5(QWidget* owner = nullptr);

  QFrame* Panel_ToolBar;
  QFrame* Panel_TopToolBar;
  QToolBar* ToolBar1;
  QFrame* Bevel_Panel;
  QToolButton* SpeedButton2;  // OK
  QToolButton* SpeedButton1;  // Cancel
  QVBoxLayout* ClientLayout;

  void SpeedButton2Click();
  void SpeedButton1Click();
  void FormKeyPress(QChar& Key);
};
