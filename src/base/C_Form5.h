#pragma once
// TF_Global_Form5: the look every window shares (a white toolbar strip across the top).
// TF_Single_Form5: a plain window with a close button and the Enter-as-Tab habit.
// OrdenaPorTitulo: the column-title sort of the grid windows (rewrites what follows the
// "/* Clausula ORDER BY */" marker line and reopens the query).
#include <QFrame>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>

#include "forms/Form.h"

namespace db {
class TDataSet;
class TQuery;
class TStrings;
}  // namespace db

class TF_Global_Form5 : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_Global_Form5(QWidget* owner = nullptr);

  QFrame* Panel_ToolBar;
  QFrame* Panel_TopToolBar;
  QToolBar* ToolBar1;
  QFrame* Panel_Separator_1;
  QFrame* Bevel_Panel;
  // The area below the toolbar where descendants place their controls.
  QVBoxLayout* ClientLayout;
};

class TF_Single_Form5 : public TF_Global_Form5 {
  Q_OBJECT

 public:
  explicit TF_Single_Form5(QWidget* owner = nullptr);
  ~TF_Single_Form5() override;

  QToolButton* B_Sair;
  QMenu* PopupMenu3;
  QAction* Sair1;

  void B_SairClick();
  void Sair1Click();
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void FormKeyPress(QChar& Key);
};

namespace base {

// The index of the last line holding `marker`, or -1.
int LastLineWith(const db::TStrings& sql, const std::string& marker);
// A column name as an SQL quoted identifier (inner double quotes doubled).
std::string QuotedName(const std::string& name);
// An SQL string literal (inner single quotes doubled).
std::string QuotedLiteral(const std::string& text);
// The column-title sort shared by the consult and record-editor bases (a grid over a query).
void OrdenaPorTitulo(db::TQuery& query, const std::string& fieldName);
void OrdenaPorTitulo(db::TDataSet* dataSet, const std::string& fieldName);
// Builds the frame of a white toolbar (top strip, toolbar, bevel) into `form`'s layout.
void BuildToolbarPanel(QWidget* form, QVBoxLayout* layout, QFrame*& panel, QFrame*& top, QToolBar*& bar,
                       QFrame*& bevel);
// A pop-up menu item with its name, caption and shortcut, added to `menu` and to `window` so that
// its shortcut works there.
QAction* AddMenuItem(QMenu* menu, QWidget* window, const char* name, const char* caption,
                     const QKeySequence& key);

}  // namespace base
