#pragma once
// TF_ConsultaPallet: where a pallet, or the pallets of a product, are stored: the addresses of
// the complete and incomplete pallets placed at allocated addresses, filtered by pallet id and
// product code (0: any). The grid refreshes when an edit is left.
#include <QLabel>
#include <QToolButton>

#include "base/C_Form5.h"
#include "db/TQuery.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"
#include "forms/NumEdit.h"

class TF_ConsultaPallet : public TF_Single_Form5 {
  Q_OBJECT

 public:
  explicit TF_ConsultaPallet(QWidget* owner = nullptr);
  ~TF_ConsultaPallet() override;

  TNumEdit* NumEdit1;  // pallet id
  TNumEdit* NumEdit2;  // product code
  QToolButton* b_pallet;
  QToolButton* b_produto;
  QLabel* Label3;
  dbc::TDBGrid* DBGrid1;
  dbc::TDataSource DS_Pallet;
  db::TQuery Q_Pallet;

  void NumEdit1Exit();
  void NumEdit2Exit();
  void b_palletClick();
  void b_produtoClick();
  void FormKeyDown(int& key, Qt::KeyboardModifiers shift);

 private:
  void AbreConsulta();
};
