#include "base/Toolbar.h"

namespace base {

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

}  // namespace base
