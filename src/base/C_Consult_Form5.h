#pragma once
// TF_Consult_Form5: the consultation window base: search, details, print and chart buttons
// (the last three without behaviour here) and the column-title sort of its grid's query.
#include <QPrintDialog>

#include "base/C_Form5.h"
#include "dbcontrols/DBGrid.h"

class TF_Consult_Form5 : public TF_Single_Form5 {
  Q_OBJECT

 public:
  explicit TF_Consult_Form5(QWidget* owner = nullptr);

  QAction* ToolButton1;  // divider
  QToolButton* B_Localiza;
  QToolButton* b_detalhe;
  QToolButton* b_imprime;
  QToolButton* b_grafico;
  QPrintDialog* PrintDialog1;

  void B_LocalizaClick();
  // Sorts the grid's query by the clicked column (the query must be a db::TQuery).
  void CliqueTitulo(dbc::TColumn& Column, dbc::TDBGrid& grid);
};
