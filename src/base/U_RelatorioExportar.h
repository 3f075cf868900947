#pragma once
// TF_RelatorioExportar: the export dialog: a file path and a format (spreadsheet or PDF).
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

#include "db/TDataSet.h"
#include "forms/Form.h"
#include "report/Report.h"

class TF_Print_Form5;

class TF_RelatorioExportar : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_RelatorioExportar(QWidget* owner = nullptr);
  ~TF_RelatorioExportar() override;

  QToolBar* ToolBar1;
  QToolButton* B_Sair;
  QToolButton* B_Localiza;
  QToolButton* b_detalhe;
  QToolButton* b_imprime;
  QToolButton* b_grafico;
  QLineEdit* caminho;
  QToolButton* b_arquivo;
  QComboBox* cxComboFormaExportar;

  db::TDataSet* Q_Registro = nullptr;
  report::Report* ppRelatorio = nullptr;
  int NumeroTotalColunas = 0;

  void FormShow();
  void B_LocalizaClick();
  void b_arquivoClick();

  // Runs the exports.
  TF_Print_Form5* Exportador() const { return exportador_; }

 private:
  TF_Print_Form5* exportador_;
};
