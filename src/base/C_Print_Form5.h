#pragma once
// TF_Print_Form5: the base of report windows. Toolbar with view and print buttons guarded
// against a second click while the first runs, the Enter-key habit, the modal preview, and the
// exports: a query to a spreadsheet file or to CSV, a report to PDF, opening a spreadsheet with
// the desktop's program for it.
//
// Spreadsheets are written as Excel 2007 workbooks (libxlsxwriter); `exportar_excel` writes the
// same kind of workbook without any spreadsheet program.
#include <QFrame>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <string>

#include "db/TDataSet.h"
#include "db/TQuery.h"
#include "forms/Form.h"
#include "forms/Language.h"
#include "report/Report.h"

class TF_Print_Form5 : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_Print_Form5(QWidget* owner = nullptr);
  ~TF_Print_Form5() override;

  QFrame* Panel_ToolBar;
  QFrame* Panel_TopToolBar;
  QToolBar* ToolBar1;
  QFrame* Bevel_Panel;
  QToolButton* B_Visualiza;
  QToolButton* B_Imprime;
  QToolButton* B_Exportar;
  QToolButton* B_Envia;
  QAction* ToolButton1;  // divider
  QToolButton* B_Sair;
  forms::TranslatedTexts* siLang_F_Print_Form5;

  // A guarded click is running.
  bool BotaoClicado = false;
  // The descendant's handlers of the two guarded buttons (set in the descendant's constructor).
  std::function<void()> EventoVisualizaFilho;
  std::function<void()> EventoImprimeFilho;

  void FormCreate();
  void FormShow();
  void B_VisualizaClick();
  void B_ImprimeClick();
  void B_SairClick();
  void ToolButton6Click();
  void B_ConfiguraClick();
  void FormKeyPress(QChar& Key);
  void VisualizaProtegido();
  void ImprimeProtegido();

  void Preview(QObject* Sender, report::Report& Report);
  void exportar_relatorio(db::TDataSet& Q_Registro, report::Report& ppRelatorio, int NumeroTotalColunas);
  void exportar_excel2(db::TDataSet& Q_Registro, const std::string& caminho);
  void exportar_excel_filtro_fields(db::TDataSet& Q_Registro, const std::string& pFields,
                                    const std::string& caminho);
  void exportar_csv_filtro_fields(db::TDataSet& DataSet, const std::string& caminho,
                                  const std::string& pJsonArrayStr);
  void exportar_pdf(report::Report& ppRelatorio, const std::string& caminho);
  void exportar_excel(db::TDataSet& Q_Registro, const std::string& caminho, int NumeroTotalColunas);
  void AbreArquivoPlanilha(const std::string& FileName);

  // Opens a file with the desktop's default program for it; returns whether one started.
  // Tests replace it (nullptr restores the desktop's).
  using FileOpener = std::function<bool(const std::string& path)>;
  static void SetFileOpener(FileOpener opener);

 private:
  void Guarded(const std::function<void()>& handler);
  void WriteWorkbook(db::TDataSet& data, const std::string& path, const std::string& pFields);
};
