#pragma once
// TF_PesquisaGlobal: the oldest lookup window. The caller prepares `Query` itself, with a
// parameter named WordSearch, and sets ResultField and WordSearch; Open returns column
// ResultField of the chosen row (Null on Cancel) and keeps every column for GetResults.
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <string>
#include <vector>

#include "base/LibraryWindow.h"
#include "db/TQuery.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"
#include "forms/Form.h"

class TF_PesquisaGlobal : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_PesquisaGlobal(QWidget* owner = nullptr);
  ~TF_PesquisaGlobal() override;

  db::TQuery Query{"Query"};
  dbc::TDataSource* DataSource1;
  dbc::TDBGrid* DBGrid1;
  QToolBar* ToolBar1;
  QToolButton* B_OK;
  QToolButton* B_Cancela;
  QToolButton* B_Localiza;
  QLineEdit* Edit_WordSearch;
  QComboBox* ComboBox1;  // "Conteúdo", "Iniciado por", "Finalizado por"
  int ResultField = 1;
  std::string WordSearch;

  db::Variant Open();
  // Column `index` (1-based) of the row chosen by the last Open; Null when there is none.
  db::Variant GetResults(int index) const;
  void B_LocalizaClick();
  void DBGrid1TitleClick(dbc::TColumn& Column);

 private:
  void BindWordSearch();
  std::vector<db::Variant> results_;
  bool descending_ = false;
};

extern base::LibraryWindow<TF_PesquisaGlobal> F_PesquisaGlobal;
