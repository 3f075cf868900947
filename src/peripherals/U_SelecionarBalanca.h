#pragma once
// TF_SelecionarBalanca: the station's scale items; OK loads the picked item's settings, hands
// them to the caller and makes it the station's one default item (in the caller's transaction).
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <string>

#include "base/C_Form5.h"
#include "db/TQuery.h"
#include "peripherals/Rotinas.h"

class TF_SelecionarBalanca : public TF_Single_Form5 {
  Q_OBJECT

 public:
  explicit TF_SelecionarBalanca(QWidget* owner = nullptr);

  QToolButton* spSelecionar;
  QToolButton* spCancelar;
  QLabel* lblBalanca;
  QComboBox* cmbBalanca;  // DESCRICAO_BALANCA of qryBalanca's rows, in order
  db::TQuery qryBalanca;

  void setarParametros(int codigoEmpresa, const std::string& nomeEstacao, int idParametroBalancaItem);
  int indiceBalancaSeleciona() const { return iindiceBalancaSeleciona; }
  bool balancaSelecionada() const { return bbalancaSelecionada; }
  const TParametrizacaoPeriferico& parametroPeriferico() const { return pparametroPeriferico; }

  void spSelecionarClick();
  void spCancelarClick();

 private:
  void MostraLinhaAtual();
  int iindiceBalancaSeleciona = 0;
  int icodigoEmpresa = 0;
  std::string snomeEstacao;
  bool bbalancaSelecionada = false;
  int iidParametroBalancaItem = 0;
  TParametrizacaoPeriferico pparametroPeriferico;
};
