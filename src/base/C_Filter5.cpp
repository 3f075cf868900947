#include "base/C_Filter5.h"

#include "base/C_Form5.h"
#include "base/Toolbar.h"
#include "forms/Guard.h"

TFilter5::TFilter5(QWidget* owner) : forms::TForm(owner) {
  setObjectName(QStringLiteral("Filter5"));
  KeyPreview = true;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  base::BuildToolbarPanel(this, layout, Panel_ToolBar, Panel_TopToolBar, ToolBar1, Bevel_Panel);
  SpeedButton2 = base::AddToolButton(ToolBar1, "SpeedButton2", "&OK");
  SpeedButton1 = base::AddToolButton(ToolBar1, "SpeedButton1", "&Cancela");
  ClientLayout = new QVBoxLayout;
  ClientLayout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(ClientLayout, 1);
  SetCancelButton(SpeedButton1);
  forms::Connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  forms::Connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
}

void TFilter5::SpeedButton2Click() {
  SetActiveControl(nullptr);
  SetModalResult(forms::mrOk);
}

void TFilter5::SpeedButton1Click() {
  SetActiveControl(nullptr);
  SetModalResult(forms::mrCancel);
}

void TFilter5::FormKeyPress(QChar& Key) {
  if (!ActiveControl()) return;
  forms::EnterAsTab(*this, Key, true);
}
