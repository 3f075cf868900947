#pragma once
// TF_FiltroGlobal2: the criteria filter of list windows. Rows of (connector, column, operator,
// values) become a WHERE clause written between the statement's marker lines; the clause is
// tried on a test query first and the list's query is reopened only when it runs.
//
// Typed values reach the statement only as literals: texts quoted with their quotes doubled,
// dates through TO_DATE of a date that parsed, numbers only when they are numbers.
#include <QLabel>
#include <QToolButton>
#include <string>
#include <vector>

#include "db/TQuery.h"
#include "db/TUpdateSQL.h"
#include "dbcontrols/DBControls.h"
#include "dbcontrols/DBCtrlGrid.h"
#include "dbcontrols/DataSource.h"
#include "forms/Form.h"

class TF_FiltroGlobal2 : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_FiltroGlobal2(QWidget* owner = nullptr);
  ~TF_FiltroGlobal2() override;

  db::TQuery Q_Criterio;
  db::TUpdateSQL Upd_Criterio;
  dbc::TDataSource DS_Criterio;
  dbc::TDBCtrlGrid* DBCtrlGrid1;
  dbc::TDBComboBox* DBComboBox1;  // CAMPO
  dbc::TDBComboBox* DBComboBox2;  // OPERADOR
  dbc::TDBEdit* DBEdit1;          // VALOR1
  dbc::TDBEdit* DBEdit2;          // VALOR2
  dbc::TDBComboBox* DBComboBox3;  // CONECTOR
  dbc::TDBNavigator* DBNavigator1;
  QToolButton* B_OK;
  QToolButton* B_Cancela;
  db::TQuery QryTeste;

  std::vector<db::Variant> ParametersValues;
  std::string CampoDefault;
  bool OK = false;

  // Runs the filter dialog on the query.
  void Filtro(db::TQuery& MTable);
  // Whether the statement with the criteria runs (on the test query, with no rows).
  bool TestaCriterio(const std::vector<std::string>& S, bool comCriterio);

  void Q_CriterioAfterInsert();
  void DBComboBox2Change();
  void DBEdit1Enter();
  void DBEdit2Enter();
  void B_OKClick();
  void B_CancelaClick();

  // The statement text of the criteria query (also the saved criteria of list windows).
  static void CriterioSQL(db::TStrings& sql);
  // Update statements that keep criteria rows in memory only.
  static void CriterioUpdate(db::TUpdateSQL& update);

 private:
  bool MontaCriterios(db::TQuery& MTable, std::vector<std::string>& S);
};
