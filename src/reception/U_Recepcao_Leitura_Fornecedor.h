#pragma once
// The read of a supplier's box label, without the window: the supplier's layout of the label's
// length (its fields, each cut from the label, fixed, computed or left to the operator), the
// product of the supplier's material and the check of a label read before.
#include <optional>
#include <string>

#include "db/TQuery.h"
#include "forms/core/SysUtils.h"

namespace recepcao {

// The values of one supplier label and which of them the operator must give or confirm.
struct TLeituraFornecedor {
  std::string produto;
  double sequencial = 0, diasValidade = 0, pesoBrutoProduto = 0;
  forms::TDateTime producao = 0, validade = 0;
  double pesoLiquido = 0, pesoBruto = 0, quantidade = 0, tara = 0;
  bool mProduto = false, mProducao = false, mValidade = false, mLiquido = false, mBruto = false,
       mQuantidade = false, mTara = false;
  bool Manual() const {
    return mProduto || mProducao || mValidade || mLiquido || mBruto || mQuantidade || mTara;
  }
};

class TLeituraEtiquetaFornecedor {
 public:
  TLeituraEtiquetaFornecedor();

  // Supplier label layouts (fields of one supplier's labels of one length), the product of a
  // supplier's material and the repeated-label check.
  db::TQuery qryParametrosCodigoBarraFornecedor;
  db::TQuery qryLocalizaMaterialFornecedor;
  db::TQuery qryValidaEtqFornecedor;

  // The layout's fields of labels of this length for the supplier entity (one field, or all
  // when `campo` is empty).
  void LocalizaParametrosFornecedores(const std::string& campo, double Tamanho, double codEntidade);
  // A date slice as day/month/year by its format (D, M and the rest for the year).
  static void MontaDataFornecedor(const std::string& value, const std::string& format, std::string& result);
  // The reception that read this label already; none when none did or the layout allows
  // labels read again.
  std::optional<std::string> RecepcaoDaEtiquetaLida(const std::string& codigo, double tamanho,
                                                    double entidade);
  // The label's values by the layout; what the layout cannot give is marked for the operator.
  TLeituraFornecedor Le(const std::string& codigo, double tamanho, double entidade);
};

}  // namespace recepcao
