#pragma once
// TF_Erro: the library's exception handler. Shows the database's user-facing translation of an
// error and keeps the raw text as technical information to copy; an error of the online
// accounting ("CTB_ONLINE") shows the accounting inconsistencies instead.
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <exception>
#include <string>

#include "base/LibraryWindow.h"
#include "forms/Form.h"

class TF_Erro : public forms::TForm {
  Q_OBJECT

 public:
  explicit TF_Erro(QWidget* owner = nullptr);

  QLabel* Image1;  // background picture
  QLabel* Image2;
  QToolButton* SpeedButton1;
  QPlainTextEdit* Memo1;
  QMenu* PopupMenu1;
  QAction* Copiarinformaestcnicas1;
  QAction* Fechar1;
  std::string sMensagemTecnica;

  void Translate(QObject* Sender, const std::exception& E);
  void SpeedButton1Click();
  void Copiarinformaestcnicas1Click();

 private:
  void MostraInconsistencias();
};

// The one error window, made on its first use after the load and freed by LibExit.
extern base::LibraryWindow<TF_Erro> F_Erro;
