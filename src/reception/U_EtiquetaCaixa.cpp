#include "reception/U_EtiquetaCaixa.h"

#include <cmath>

namespace recepcao {

namespace {

std::string N(int n) {
  return std::to_string(n);
}

}  // namespace

bool SoDigitos(const std::string& texto) {
  if (texto.empty()) return false;
  for (char c : texto)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string NormalizaCodigoBarras(const std::string& texto) {
  std::string s;
  for (char c : forms::Trim(texto))
    if (c != ' ') s += c;
  return s;
}

TCodigoLido SemFinalA(const std::string& texto) {
  TCodigoLido lido{forms::Trim(texto), 0};
  if (lido.codigo.empty() || lido.codigo.back() != 'A') return lido;
  const size_t n = lido.codigo.size();
  lido.codigo.pop_back();
  if (n == 38 || n == 41) lido.validarLayout = static_cast<int>(n) - 1;
  return lido;
}

std::string ValidaLayoutEtiquetaPropria(const TLayoutCodigoBarras& layout, int L,
                                        const std::string& codigoFabrica) {
  if (!layout.Existe())
    return "É necessário parametrizar o Código de Barras de " + N(L) +
           " posições no Parâmetros de Código de Barra!\n\r" + "Código de Barras lido com " + N(L) +
           " posições.\n\r" + "Verifique se o produto possui Código de Barras com 13 posições.";
  const bool longo = L == 40;
  const bool fabrica = longo && !codigoFabrica.empty() && layout.Item("CODIGO_FABRICA") != nullptr;
  struct Regra {
    const char* coluna;
    int posicao;
    int digitos;
    bool valida;
  };
  const int digitosCaixa = !longo || fabrica ? 8 : 11;
  const Regra regras[] = {
      {"NUMERO_CAIXA", 1, digitosCaixa, !longo || !codigoFabrica.empty()},
      {"EAN13", longo ? 12 : 9, 13, true},
      {"PESO_LIQUIDO", longo ? 25 : 22, 7, true},
      {"NUMERO_DECIMAIS", longo ? 32 : 29, 1, true},
  };
  for (const Regra& r : regras) {
    const ItemLayout* item = layout.Item(r.coluna);
    if (!item) return std::string("É necessário parametrizar a coluna ") + r.coluna + ".";
    if (r.valida && (item->posicao != r.posicao || item->digitos != r.digitos))
      return std::string("O campo ") + r.coluna + " dever ter posição inicial " + N(r.posicao) + " com " +
             N(r.digitos) + (r.digitos == 1 ? " dígito." : " dígitos.");
  }
  return std::string();
}

TEtiquetaCaixa::TEtiquetaCaixa(const TLayoutCodigoBarras& layout, const std::string& codigo,
                               const std::string& codigoFabrica)
    : layout_(layout), codigo_(forms::Trim(codigo)), codigoFabrica_(codigoFabrica) {}

std::optional<int> TEtiquetaCaixa::TamanhoNumeroCaixa() const {
  const ItemLayout* caixa = layout_.Item("NUMERO_CAIXA");
  if (!caixa) return std::nullopt;
  int n = caixa->digitos;
  const ItemLayout* fabrica = layout_.Item("CODIGO_FABRICA");
  if (!codigoFabrica_.empty() && fabrica) n += fabrica->digitos;
  return n;
}

std::string TEtiquetaCaixa::NumeroCaixa() const {
  const ItemLayout* caixa = layout_.Item("NUMERO_CAIXA");
  const std::optional<int> n = TamanhoNumeroCaixa();
  if (!caixa || !n || *n <= 0 || caixa->posicao < 1 || static_cast<size_t>(caixa->posicao) > codigo_.size())
    return std::string();
  return codigo_.substr(static_cast<size_t>(caixa->posicao - 1), static_cast<size_t>(*n));
}

std::string TEtiquetaCaixa::Ean() const {
  return layout_.Campo(codigo_, "EAN13").value_or("");
}

int TEtiquetaCaixa::Decimais() const {
  const ItemLayout* item = layout_.Item("NUMERO_DECIMAIS");
  if (!item || item->posicao == 0) return 3;
  const std::string s = forms::Trim(layout_.Campo(codigo_, "NUMERO_DECIMAIS").value_or(""));
  return SoDigitos(s) && s.size() < 3 ? std::stoi(s) : 0;
}

TValorCampo TEtiquetaCaixa::Numero(const std::string& coluna, int decimais, bool exigePosicao) const {
  const ItemLayout* item = layout_.Item(coluna);
  if (!item || (exigePosicao && (item->posicao <= 0 || item->digitos <= 0))) return {};
  const std::string s = layout_.Campo(codigo_, coluna).value_or("");
  double v = 0;
  if (!SoDigitos(s) || !forms::TryStrToFloat(s, v)) return {EstadoCampo::Invalido, 0};
  return {EstadoCampo::Valido, v / std::pow(10.0, decimais)};
}

TDataCampo TEtiquetaCaixa::DataProducao() const {
  const ItemLayout* item = layout_.Item("DATA_PRODUCAO");
  if (!item || item->posicao == 0) return {};
  const auto par = [&](int desde) -> std::optional<int> {
    const long p = static_cast<long>(item->posicao) + desde;
    if (p < 1 || static_cast<size_t>(p) + 1 > codigo_.size()) return std::nullopt;
    const std::string s = codigo_.substr(static_cast<size_t>(p - 1), 2);
    if (!SoDigitos(s)) return std::nullopt;
    return std::stoi(s);
  };
  const auto ano = par(0), mes = par(2), dia = par(4);
  if (!ano || !mes || !dia) return {EstadoCampo::Invalido, 0};
  forms::TDateTime d = 0;
  if (!forms::TryStrToDate(N(*dia) + "/" + N(*mes) + "/" + N(*ano), d)) return {EstadoCampo::Invalido, 0};
  return {EstadoCampo::Valido, d};
}

}  // namespace recepcao
