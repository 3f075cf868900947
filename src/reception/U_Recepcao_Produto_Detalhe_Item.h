#pragma once
// The boxes received for one product of a reception: TCF_Recepcao_Produto_Detalhe_Item (the
// look: product caption, read-only grid, totals) and TF_Recepcao_Produto_Detalhe_Item (select
// all, delete one or several boxes, change one box's destination); and the destination editor
// TF_Recepcao_Produto_Detalhe_Item_Altera.
#include <QLabel>
#include <QToolButton>
#include <optional>
#include <string>

#include "base/C_DetailGrid5.h"
#include "base/C_Form5.h"
#include "db/TQuery.h"
#include "db/TUpdateSQL.h"
#include "dbcontrols/DBControls.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"

class TF_Recepcao_Produto;

class TCF_Recepcao_Produto_Detalhe_Item : public TF_Single_Form5 {
  Q_OBJECT

 public:
  explicit TCF_Recepcao_Produto_Detalhe_Item(QWidget* owner = nullptr);

  QToolButton* B_Exclui;
  QLabel* Label1;  // "Produto :"
  dbc::TDBText* DBText1;
  dbc::TDBGrid* DBGrid1;
  QAction* Excluir1;
};

// What removing one box needs to know about its pallet.
struct TPalletCaixa {
  double idPallet = 0;  // 0: the box is on no pallet
  std::string situacao;
  double existePalletPosterior = 0;
};

// What the delete decides for one box on its pallet.
enum class DecisaoPallet { Remove, PerguntaReabrir, Recusa };
DecisaoPallet DecidePallet(const TPalletCaixa& pallet);

class TF_Recepcao_Produto_Detalhe_Item : public TCF_Recepcao_Produto_Detalhe_Item {
  Q_OBJECT

 public:
  // `lista`: the reception list whose row is the reception (its type, close and parameters).
  TF_Recepcao_Produto_Detalhe_Item(QWidget* owner, TF_Recepcao_Produto* lista);
  ~TF_Recepcao_Produto_Detalhe_Item() override;

  QToolButton* B_Altera;
  QToolButton* b_seleciona;
  QLabel* lblQuantidadePcTotal;
  QLabel* lblPesoTotal;
  QLabel* lblPesoMedioPeca;
  QLabel* lblQuantidadeCaixaTotal;
  QLabel* lblPesoMedioCaixa;
  db::TQuery Q_Item_Recepcao;
  db::TUpdateSQL Upd_Item_Recepcao;
  dbc::TDataSource DataSource1;
  db::TQuery Q_Exclui_Item;
  db::TQuery Q_Funcionario;

  // Sets the two parameters and opens the list.
  void Abre(const db::Variant& idRecepcao, const db::Variant& sequencialProduto);
  // The boxes of a product of a reception, shown modal (as F_Recepcao_Produto_Detalhe_Item while
  // open); on a closed reception the delete and change buttons start off (the show decides the
  // delete button again).
  static void MostraItens(TF_Recepcao_Produto* lista, const db::Variant& idRecepcao,
                          const db::Variant& sequencialProduto, bool encerrada);

  void FormShow();
  void Q_Item_RecepcaoAfterOpen();
  void Q_Item_RecepcaoBeforePost();
  void B_ExcluiClick();
  void B_AlteraClick();
  void DBGrid1DblClick();
  void b_selecionaClick();

  // The pallet of a received item as the delete reads it.
  static TPalletCaixa PalletDoItem(const db::Variant& idItem);

 private:
  void SelecionaTodos(dbc::TDBGrid& grid);
  // Removes the current row; false when it was refused or declined (nothing removed).
  bool RemoveLinhaAtual();
  void AtualizaTotais();
  TF_Recepcao_Produto* lista_;
};

class TF_Recepcao_Produto_Detalhe_Item_Altera : public TF_DetailGrid5 {
  Q_OBJECT

 public:
  // `produto`: the data source of the detail window's product grid (its product caption).
  TF_Recepcao_Produto_Detalhe_Item_Altera(QWidget* owner, dbc::TDataSource* itens, dbc::TDataSource* produto);

  dbc::TDBText* DBTextProduto;
  dbc::TDBText* DBTextNumeroCaixa;
  dbc::TDBText* DBTextPeso;
  dbc::TDBText* DBTextQuantidade;
  dbc::TDBText* DBTextDataProducao;
  dbc::TDBText* DBTextDestino;
  dbc::TDBEdit* DBEdit5;
  QToolButton* b_Destino;

  void b_DestinoClick();
  void DBEdit5Exit();
  void DBEdit5KeyDown(int& Key, Qt::KeyboardModifiers Shift);

 private:
  dbc::TDataSource* itens_;
};

extern TF_Recepcao_Produto_Detalhe_Item* F_Recepcao_Produto_Detalhe_Item;
extern TF_Recepcao_Produto_Detalhe_Item_Altera* F_Recepcao_Produto_Detalhe_Item_Altera;
