#pragma once
// TF_Recepcao_Produto_Quantidade_Etiqueta: the label quantity of a standard-weight product. The
// operator gives a number of labels and the dialog runs that many complete weighings of the
// detail window's current entry, one after the other; the company's production parameters give
// the largest quantity of one print, which is also the proposed quantity (0: no maximum and no
// proposal, any quantity prints). Cancel stops a print under way.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <functional>
#include <string>

#include "base/C_Filter5.h"
#include "db/TQuery.h"
#include "forms/NumEdit.h"

class TF_Recepcao_Produto_Quantidade_Etiqueta : public TFilter5 {
  Q_OBJECT

 public:
  explicit TF_Recepcao_Produto_Quantidade_Etiqueta(QWidget* owner = nullptr);

  db::TQuery Q_Parametros;
  QToolButton* SpeedButton3;  // "&Detalhe"
  QLabel* Label1;             // the caption "Quantidade"
  TNumEdit* nedQtdEtq;
  QLabel* Label2;  // empty, centred
  QProgressBar* Gauge1;
  QLabel* BarEtiquetas;  // status line
  QMenu* PopupMenu1;
  QAction* Ok1;
  QAction* Cancela1;

  void FormShow();
  void Q_ParametrosBeforeOpen();
  void Q_ParametrosAfterOpen();
  void nedQtdEtqExit();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton1Click();

  // The window the dialog weighs for: its company, one complete weighing of its current entry,
  // and its list of received boxes. Empty: the reception detail window.
  std::function<int()> EmpresaJanela;
  std::function<bool()> PesagemJanela;
  std::function<void()> DetalheJanela;

  // The largest quantity of one print; 0 when there is none.
  int Maximo() const;

  static constexpr const char* kSucesso = "Etiquetas geradas com sucesso!";
  static constexpr const char* kFalha = "Falha ao gerar as etiquetas!";
  static constexpr const char* kInterrompida = "Impressão interrompida pelo operador!";
  // The most labels of one print when the parameters set no maximum.

 private:
  bool imprimindo_ = false;   // the print loop runs
  bool interromper_ = false;  // Cancel was pressed while it ran
  // Refuses a quantity above the maximum with the warning; false when refused.
  bool DentroDoMaximo(double quantidade);
};

// The dialog while the detail window shows it (null otherwise).
extern TF_Recepcao_Produto_Quantidade_Etiqueta* F_Recepcao_Produto_Quantidade_Etiqueta;
