#include "base/C_PesquisaGlobal2.h"

base::LibraryWindow<TF_PesquisaGlobal2> F_PesquisaGlobal2;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner) : TF_PesquisaGlobal5(owner) {
  setObjectName(QStringLiteral("F_PesquisaGlobal2"));
  handlesRowId_ = false;
  acceptsSingleMatch_ = false;
  SetOperators({"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"});
  B_Pesquisa = B_Localiza;
  B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
  B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
}

db::Variant TF_PesquisaGlobal2::Open(const std::string& SQL, int ResultField, int DefaultField,
                                     int DefaultOperator, pgStyle Style, const db::ParamValues& params) {
  return Run(SQL, ResultField, DefaultField, DefaultOperator, Style, "", params);
}
