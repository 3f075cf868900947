#pragma once
// The sibling without the title-sort argument and the ROWID handling, whose search never
// accepts a row by itself.
#include "base/C_PesquisaGlobal5.h"

class TF_PesquisaGlobal2 : public TF_PesquisaGlobal5 {
  Q_OBJECT

 public:
  explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);
  QToolButton* B_Pesquisa;  // the search button under this sibling's name
  db::Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                   pgStyle Style, const db::ParamValues& params = {});
};

extern base::LibraryWindow<TF_PesquisaGlobal2> F_PesquisaGlobal2;
