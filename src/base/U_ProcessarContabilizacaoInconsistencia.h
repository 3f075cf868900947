#pragma once
// TF_ProcessarContabilizacaoInconsistencia: the list of accounting inconsistencies that the
// database has just recorded for a failed online accounting, with its printed report.
#include <memory>
#include <string>

#include "base/C_Form5.h"
#include "db/TQuery.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"
#include "report/DataSetSource.h"
#include "report/Report.h"

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
  Q_OBJECT

 public:
  explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr);
  ~TF_ProcessarContabilizacaoInconsistencia() override;

  QToolButton* B_Imprime;
  db::TQuery Q_Inconsistencia{"Q_Inconsistencia"};
  dbc::TDataSource* DS_Inconsistencia;
  dbc::TDBGrid* DBGrid1;
  report::Report Relatorio{"Relatorio"};
  std::string sEmpresaContabil;
  std::string sPeriodoContabil;

  void FormCreate();
  void B_ImprimeClick();
  void RelatorioBeforePrint();

 private:
  void BuildReport();
  std::unique_ptr<report::DataSetSource> source_;
};
