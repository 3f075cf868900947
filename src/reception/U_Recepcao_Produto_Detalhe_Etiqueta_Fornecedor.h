#pragma once
// TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor: the fields of a supplier's box label that its
// layout cannot give (or that the operator must confirm), typed in by the operator. Each field
// has a function-key button (F2 product, F3 to F8 the others) that focuses it; F9 confirms and
// F10 cancels. Confirmado tells the caller what the operator chose.
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <string>

#include "base/C_Form5.h"
#include "forms/NumEdit.h"
#include "forms/core/SysUtils.h"

class TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor : public TF_Single_Form5 {
  Q_OBJECT

 public:
  // codigoEntidade: the reception's entity, whose products the product lookup offers.
  explicit TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor(QWidget* owner = nullptr,
                                                           double codigoEntidade = 0);

  QLineEdit* edtProduto;
  QToolButton* B_Produto;
  QLabel* lblProduto;
  QDateEdit* edtDataProducao;
  QToolButton* B_DataProducao;
  QDateEdit* edtDataValidade;
  QToolButton* B_DataValidade;
  TNumEdit* edtPesoLiquido;
  QToolButton* B_PesoLiquido;
  TNumEdit* edtPesoBruto;
  QToolButton* B_PesoBruto;
  TNumEdit* edtQuantidade;
  QToolButton* B_Quantidade;
  TNumEdit* edtTaraTotal;
  QToolButton* B_TaraTotal;
  QToolButton* B_Ok;

  bool Confirmado = false;

  void habilitaEdts(bool pEdtProduto, bool pEdtDataProducao, bool pEdtDataValidade, bool pEdtPesoLiquido,
                    bool pEdtPesoBruto, bool pEdtQuantidade, bool pEdtTara);
  void FormShow();
  void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift);
  void B_OkClick();
  void B_SairClick();
  void B_ProdutoClick();
  void edtProdutoExit();
  void B_DataProducaoClick();
  void B_DataValidadeClick();
  void B_PesoLiquidoClick();
  void B_PesoBrutoClick();
  void B_QuantidadeClick();
  void B_TaraTotalClick();

  // The date edits hold day numbers; 0 is the empty date.
  static forms::TDateTime Data(const QDateEdit* edit);
  static void SetData(QDateEdit* edit, forms::TDateTime data);

 private:
  double codigoEntidade_;
};

// The dialog while it is up (one instance per use).
extern TF_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor* F_Recepcao_Produto_Detalhe_Etiqueta_Fornecedor;
