#pragma once
// TCF_Recepcao_Produto: the reception list's own base over the list-window base: the company
// box, the reception-type radio group, the state and period filters, the list grid and the
// close, report and divergence buttons.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <optional>
#include <vector>

#include "base/C_EntryGrid5.h"
#include "forms/core/SysUtils.h"

class TCF_Recepcao_Produto : public TF_EntryGrid5 {
  Q_OBJECT

 public:
  explicit TCF_Recepcao_Produto(QWidget* owner = nullptr);

  QFrame* PanelFiltros;
  QComboBox* DBLookupComboBox1;  // company
  QGroupBox* rgTipoRecepcao;
  QButtonGroup* rgTipoRecepcaoItens;
  std::vector<QRadioButton*> rgTipoRecepcaoBotoes;
  QCheckBox* cbAbertos;
  QCheckBox* cbEncerrados;
  QCheckBox* CheckBox2;
  QCheckBox* cbPeriodo;
  QDateEdit* cxDateEdit1;
  QDateEdit* cxDateEdit2;
  // Which receptions wait for the outside ERP (their notification is pending): a line above the
  // grid whose place is kept when it is empty.
  QLabel* lblNotificacoesPendentes;
  // Which receptions this station owes labels for: a line of its own, kept up to date by itself.
  QLabel* lblEtiquetasDevidas;
  dbc::TDBGrid* DBGrid1;
  QToolButton* B_Encerra;
  QToolButton* B_Imprime;
  QToolButton* B_RelDivergencias;
  QAction* Encerrar1;
  QAction* Imprime2;
  QAction* RelDivergencias1;
  QAction* Localiza1;

  int TipoRecepcaoItemIndex() const;
  void SetTipoRecepcaoItemIndex(int index);
  // A date editor's value; none when it was cleared.
  static std::optional<forms::TDateTime> DataDe(const QDateEdit* editor);
  static void SetData(QDateEdit* editor, std::optional<forms::TDateTime> data);
};
