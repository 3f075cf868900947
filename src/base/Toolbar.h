#pragma once
// Toolbar buttons of the library's windows: named, captioned, without focus (as speed buttons).
#include <QFrame>
#include <QToolBar>
#include <QToolButton>
#include <initializer_list>

namespace base {

// The white toolbar strip across the top of a window: Panel_ToolBar holding Panel_TopToolBar,
// ToolBar1 and the line Bevel_Panel along its bottom edge.
struct ToolbarPanel {
  QFrame* Panel_ToolBar;
  QFrame* Panel_TopToolBar;
  QToolBar* ToolBar1;
  QFrame* Bevel_Panel;
};
ToolbarPanel AddToolbarPanel(QWidget* parent);

QToolButton* AddToolButton(QToolBar* bar, const char* name, const char* caption, const char* hint = nullptr);
// Hides a button placed on a toolbar (a toolbar shows its widgets through their actions).
void HideToolButton(QToolBar* bar, QWidget* button);
// Gives a button whose caption changes the width of the widest of its captions, so that neither
// it nor the buttons after it move when the caption changes.
void FixWidthForCaptions(QToolButton* button, std::initializer_list<const char*> captions);

}  // namespace base
