#pragma once
// TF_PesquisaGlobal5: the shared modal lookup dialog. A caller hands it a SELECT statement and
// gets back one column of the row the user picks (Null on Cancel). The statement is wrapped as
// "SELECT * FROM (<caller's statement>)" followed by the marker lines "/* Clausula WHERE */"
// and "/* Clausula ORDER BY */", so that the word search and the title sort replace only what
// lies after them. The typed text reaches SQL only as a string literal with its quotes doubled;
// values the caller's own statement needs go in `params`, bound by name.
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <string>
#include <vector>

#include "base/LibraryWindow.h"
#include "db/Dialect.h"
#include "db/TQuery.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"
#include "forms/Form.h"

enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

class TF_PesquisaGlobal5 : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_PesquisaGlobal5(QWidget* owner = nullptr);
  ~TF_PesquisaGlobal5() override;

  db::TQuery Query{"Query"};
  dbc::TDataSource* DataSource1;
  dbc::TDBGrid* DBGrid1;
  QFrame* Panel1;
  QLineEdit* Word_Search;
  QComboBox* ComboBox1;
  QComboBox* ComboBox2;
  QRadioButton* RadioMaiuscula;
  QRadioButton* RadioMinuscula;
  QRadioButton* RadioIdentico;
  QToolBar* ToolBar1;
  QToolButton* B_OK;
  QToolButton* B_Cancela;
  QToolButton* B_Localiza;
  QMenu* PopupMenu1;
  QAction* Pesquisar1;
  QAction* OK1;
  QAction* Cancela1;
  QMenu* PopupMenu2;
  QAction* Localizar1;
  int Tag = 0;

  db::Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                   pgStyle Style, const std::string& OrderField, const db::ParamValues& params = {});
  std::string Predicado(const std::string& Operador, const std::string& Valor) const;

  void FormShow();
  void B_LocalizaClick();
  void Localizar1Click();
  void DBGrid1TitleClick(dbc::TColumn& Column);
  void B_OKClick();
  void B_CancelaClick();
  void Word_SearchChange();
  void QueryAfterOpen();

 protected:
  // What the siblings (C_PesquisaGlobal2, C_PesquisaGlobalXE) change.
  bool handlesRowId_ = true;
  bool acceptsSingleMatch_ = true;
  void SetOperators(const std::vector<const char*>& operators);
  db::Variant Run(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style, const std::string& OrderField, const db::ParamValues& params);
};

// The shared lookup dialog, made on its first use after the load and freed by LibExit.
extern base::LibraryWindow<TF_PesquisaGlobal5> F_PesquisaGlobal5;
