#pragma once
// The box barcode layouts (veska_pcp.parametro_codigo_barras with its items), keyed by the
// barcode's length: which slice of a code holds the box number, EAN, weight, decimals, date...
// One service for every reception unit that decodes a box barcode.
#include <optional>
#include <string>
#include <vector>

#include "db/TQuery.h"

namespace recepcao {

struct ItemLayout {
  std::string coluna;  // coluna_relacionada
  int posicao = 0;     // 1-based
  int digitos = 0;     // qtd_digitos
};

class TLayoutCodigoBarras {
 public:
  TLayoutCodigoBarras();
  // The items of the layout for barcodes of this length, for one related column or all when
  // empty (the query closed and reopened with these parameters).
  void LocalizaParametros(const std::string& colunaRelacionada, double campoChave);
  // The layout of a barcode's length (all its columns).
  void Carrega(const std::string& codigoBarras);
  bool Existe() const { return !itens_.empty(); }
  const std::vector<ItemLayout>& Itens() const { return itens_; }
  const ItemLayout* Item(const std::string& coluna) const;
  // The slice of the trimmed barcode for a column; nullopt when the layout has no such column.
  std::optional<std::string> Campo(const std::string& codigoBarras, const std::string& coluna) const;

  db::TQuery Q_ParametoCodigoBarras;

 private:
  std::vector<ItemLayout> itens_;
};

}  // namespace recepcao
