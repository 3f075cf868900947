#pragma once
// A grid whose rows are a panel of data-aware controls, for small in-memory datasets (the
// filter dialog's criteria rows), and the dataset navigator.
//
//   auto* g = new TDBCtrlGrid(this);  g->SetDataSource(&DS_Criterio);  g->RowCount = 8;
//   auto* c = new TDBComboBox(g->Panel());  c->setGeometry(...);  c->SetDataSource(...); ...
//   The real controls sit on the current record's row; the other rows are drawn with the texts
//   of the same fields. Clicking a row makes it current; the wheel and Up/Down keys scroll.
//
//   auto* nav = new TDBNavigator(this);  nav->SetDataSource(&DS_Criterio);
//   nav->SetVisibleButtons({nbInsert, nbDelete});  nav->ConfirmDelete = false;
//   nav->BtnClick(nbInsert);   buttons are QToolButtons named "nbFirst"... "nbRefresh";
//   enabled states follow the dataset. Delete asks "Excluir registro?" when ConfirmDelete.
#include <QToolButton>
#include <QWidget>
#include <initializer_list>
#include <map>

#include "dbcontrols/DataSource.h"

namespace dbc {

class TDBCtrlGrid : public QWidget {
 public:
  explicit TDBCtrlGrid(QWidget* parent = nullptr);
  ~TDBCtrlGrid() override;
  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  QWidget* Panel() const { return panel_; }
  int RowCount = 8;
  int PanelHeight = 30;
  int TopRow() const { return top_; }
  void Relayout();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  QSize sizeHint() const override;

 private:
  QPointer<TDataSource> source_;
  int link_ = 0;
  QWidget* panel_;
  int top_ = 0;
};

enum TNavigateBtn {
  nbFirst,
  nbPrior,
  nbNext,
  nbLast,
  nbInsert,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel,
  nbRefresh
};

class TDBNavigator : public QWidget {
 public:
  explicit TDBNavigator(QWidget* parent = nullptr);
  ~TDBNavigator() override;
  void SetDataSource(TDataSource* source);
  void SetVisibleButtons(std::initializer_list<TNavigateBtn> buttons);
  QToolButton* Button(TNavigateBtn b) const { return buttons_.at(b); }
  bool ConfirmDelete = true;
  // Runs a button's action (errors propagate; the buttons' clicks are guarded).
  void BtnClick(TNavigateBtn b);
  void UpdateButtons();

 private:
  QPointer<TDataSource> source_;
  int link_ = 0;
  std::map<TNavigateBtn, QToolButton*> buttons_;
};

}  // namespace dbc
