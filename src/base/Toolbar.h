#pragma once
// Toolbar buttons of the library's windows: named, captioned, without focus (as speed buttons).
#include <QToolBar>
#include <QToolButton>

namespace base {

QToolButton* AddToolButton(QToolBar* bar, const char* name, const char* caption, const char* hint = nullptr);
// Hides a button placed on a toolbar (a toolbar shows its widgets through their actions).
void HideToolButton(QToolBar* bar, QWidget* button);

}  // namespace base
