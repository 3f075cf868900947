#include "base/Toolbar.h"

#include <QVBoxLayout>
#include <algorithm>

namespace base {

ToolbarPanel AddToolbarPanel(QWidget* parent) {
  ToolbarPanel t;
  t.Panel_ToolBar = new QFrame(parent);
  t.Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
  t.Panel_ToolBar->setStyleSheet(QStringLiteral("QFrame#Panel_ToolBar { background: white; }"));
  auto* layout = new QVBoxLayout(t.Panel_ToolBar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  t.Panel_TopToolBar = new QFrame(t.Panel_ToolBar);
  t.Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
  t.Panel_TopToolBar->setFixedHeight(4);
  t.ToolBar1 = new QToolBar(t.Panel_ToolBar);
  t.ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  t.Bevel_Panel = new QFrame(t.Panel_ToolBar);
  t.Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
  t.Bevel_Panel->setFrameShape(QFrame::HLine);
  t.Bevel_Panel->setFrameShadow(QFrame::Sunken);
  layout->addWidget(t.Panel_TopToolBar);
  layout->addWidget(t.ToolBar1);
  layout->addWidget(t.Bevel_Panel);
  if (parent->layout()) parent->layout()->addWidget(t.Panel_ToolBar);
  return t;
}

QToolButton* AddToolButton(QToolBar* bar, const char* name, const char* caption, const char* hint) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(QString::fromUtf8(caption));
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setFocusPolicy(Qt::NoFocus);
  bar->addWidget(b);
  return b;
}

void HideToolButton(QToolBar* bar, QWidget* button) {
  for (QAction* a : bar->actions())
    if (bar->widgetForAction(a) == button) a->setVisible(false);
}

void FixWidthForCaptions(QToolButton* button, std::initializer_list<const char*> captions) {
  const QString current = button->text();
  int widest = 0;
  for (const char* caption : captions) {
    button->setText(QString::fromUtf8(caption));
    widest = std::max(widest, button->sizeHint().width());
  }
  button->setText(current);
  button->setFixedWidth(std::max(widest, button->sizeHint().width()));
}

}  // namespace base
