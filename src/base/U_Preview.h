#pragma once
// TF_Preview: the library's modal preview of a report: the viewer with page buttons, a page
// number field with scrolling keys, a zoom list, print and close.
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "forms/Form.h"
#include "forms/NumEdit.h"
#include "report/PreviewWidget.h"
#include "report/Report.h"

class TF_Preview : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_Preview(QWidget* owner = nullptr);
  ~TF_Preview() override;

  report::PreviewWidget* ppViewer1;
  QLabel* L_Status;
  QToolBar* ToolBar1;
  QToolButton* B_Sair;
  QToolButton* B_Imprime;
  QToolButton* SpeedButton3;
  QToolButton* SpeedButton4;
  QToolButton* SpeedButton5;
  QToolButton* SpeedButton6;
  TNumEdit* NumEdit1;
  QComboBox* cbZoom;
  QMenu* PopupMenu1;
  QAction* Imprime1;
  QAction* Irparapgina1;
  QAction* Zoom1;
  QAction* Sair1;
  // The report's pages were generated for this showing.
  bool Gerado = false;

  // Binds the report to the viewer and shows the window modally.
  void Execute(report::Report& Report);

  void FormShow();
  void NumEdit1Enter();
  void NumEdit1Exit();
  void NumEdit1KeyDown(int& Key, Qt::KeyboardModifiers Shift);
  void cbZoomChange();
  void B_ImprimeClick();
  void ppViewer1PageChange(int page);
  void ppViewer1StatusChange(const QString& status);

 private:
  void GeraPaginas();
  void IrParaPagina();
  report::Report* report_ = nullptr;
  bool ownPages_ = false;
};
