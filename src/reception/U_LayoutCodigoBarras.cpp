#include "reception/U_LayoutCodigoBarras.h"

#include "forms/core/SysUtils.h"

namespace recepcao {

TLayoutCodigoBarras::TLayoutCodigoBarras() : Q_ParametoCodigoBarras("Q_ParametoCodigoBarras") {
  Q_ParametoCodigoBarras.DatabaseName = "Data_Base";
  Q_ParametoCodigoBarras.SQL.Add("SELECT /*PRG#315*/ i.*");
  Q_ParametoCodigoBarras.SQL.Add(
      "  FROM veska_pcp.item_parametro_codigo_barras i, veska_pcp.parametro_codigo_barras p");
  Q_ParametoCodigoBarras.SQL.Add(" WHERE i.id_parametro_codigo_barras = p.id_parametro_codigo_barras");
  Q_ParametoCodigoBarras.SQL.Add("   AND p.campo_chave = :campo_chave");
  Q_ParametoCodigoBarras.SQL.Add(
      "   AND i.coluna_relacionada = decode(:coluna_relacionada, '', i.coluna_relacionada, "
      ":coluna_relacionada)");
}

void TLayoutCodigoBarras::LocalizaParametros(const std::string& colunaRelacionada, double campoChave) {
  Q_ParametoCodigoBarras.Close();
  Q_ParametoCodigoBarras.ParamByName("campo_chave").SetAsFloat(campoChave);
  Q_ParametoCodigoBarras.ParamByName("coluna_relacionada").SetAsString(colunaRelacionada);
  Q_ParametoCodigoBarras.Open();
  itens_.clear();
  for (Q_ParametoCodigoBarras.First(); !Q_ParametoCodigoBarras.Eof(); Q_ParametoCodigoBarras.Next()) {
    ItemLayout item;
    item.coluna =
        forms::UpperCase(forms::Trim(Q_ParametoCodigoBarras.FieldByName("COLUNA_RELACIONADA").AsString()));
    item.posicao = static_cast<int>(Q_ParametoCodigoBarras.FieldByName("POSICAO").AsInteger());
    item.digitos = static_cast<int>(Q_ParametoCodigoBarras.FieldByName("QTD_DIGITOS").AsInteger());
    itens_.push_back(item);
  }
}

void TLayoutCodigoBarras::Carrega(const std::string& codigoBarras) {
  LocalizaParametros("", static_cast<double>(codigoBarras.size()));
}

const ItemLayout* TLayoutCodigoBarras::Item(const std::string& coluna) const {
  for (const ItemLayout& i : itens_)
    if (i.coluna == coluna) return &i;
  return nullptr;
}

std::optional<std::string> TLayoutCodigoBarras::Campo(const std::string& codigoBarras,
                                                      const std::string& coluna) const {
  const ItemLayout* item = Item(coluna);
  if (!item) return std::nullopt;
  const std::string codigo = forms::Trim(codigoBarras);
  if (item->posicao < 1 || static_cast<size_t>(item->posicao) > codigo.size() || item->digitos <= 0)
    return std::string();
  return codigo.substr(static_cast<size_t>(item->posicao - 1), static_cast<size_t>(item->digitos));
}

}  // namespace recepcao
