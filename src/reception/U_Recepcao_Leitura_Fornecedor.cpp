// The read of a supplier's box label without the window: the layout's fields and the checks.
#include "reception/U_Recepcao_Leitura_Fornecedor.h"

#include <cctype>
#include <cmath>
#include <functional>

#include "reception/U_Recepcao_Valores.h"

namespace recepcao {

namespace {

// Copy(texto, posicao, tamanho) of a 1-based start.
std::string Fatia(const std::string& texto, int64_t posicao, int64_t tamanho) {
  if (posicao < 1) posicao = 1;
  if (tamanho <= 0 || posicao > static_cast<int64_t>(texto.size())) return std::string();
  return texto.substr(static_cast<size_t>(posicao - 1), static_cast<size_t>(tamanho));
}

std::string TipoCampo(const db::TQuery& q) {
  return forms::UpperCase(forms::Trim(q.FieldByName("TIPO").AsString()));
}
bool TipoLido(const std::string& tipo) {
  return tipo == "C" || tipo == "M";
}

}  // namespace

TLeituraEtiquetaFornecedor::TLeituraEtiquetaFornecedor() {
  qryParametrosCodigoBarraFornecedor.DatabaseName = "Data_Base";
  qryParametrosCodigoBarraFornecedor.SQL.Assign(std::vector<std::string>{
      "select c.* ,", "       cf.permite_leitura_etq_repetida", "  from veska_mat.codbar_fornecedor_campo c,",
      "       veska_mat.codbar_fornecedor cf,", "       veska_ven.entidade e,",
      "       veska_mat.fornecedor f", " where c.id_codbar_fornecedor           = cf.id_codbar_fornecedor",
      "   and f.id_entidade                    = e.id_entidade",
      "   and cf.codigo_fornecedor             = f.codigo_fornecedor",
      "   and e.codigo_entidade                = :codigo_entidade",
      "   and cf.tamanho_codbar                = :tamanho",
      "   and c.campo                        = decode(:campo, '' , c.campo, :campo)"});
  qryLocalizaMaterialFornecedor.DatabaseName = "Data_Base";
  qryLocalizaMaterialFornecedor.SQL.Assign(std::vector<std::string>{
      "SELECT PR.CODIGO_PRODUTO ,", "       PR.SEQUENCIAL_PRODUTO,", "       PR.DIAS_VALIDADE,",
      "       PR.PESO_BRUTO", "  FROM VESKA_MAT.V_MATERIAL_FORNECEDOR MF,", "       VESKA_VEN.PRODUTO PR,",
      "       VESKA_VEN.ENTIDADE E", " WHERE PR.CODIGO_MATERIAL = MF.CODIGO_MATERIAL",
      "   AND E.ID_ENTIDADE = MF.ID_ENTIDADE",
      "   AND MF.CODIGO_MATERIAL_FORNECEDOR = :CODIGO_MATERIAL_FORNECEDOR",
      "   AND E.CODIGO_ENTIDADE = :CODIGO_ENTIDADE"});
  qryValidaEtqFornecedor.DatabaseName = "Data_Base";
  qryValidaEtqFornecedor.SQL.Assign(
      std::vector<std::string>{"select id_recepcao_produto", "  from veska_ven.item_recepcao_produto ir",
                               " where ir.etiqueta_fornecedor = :etiqueta_fornecedor"});
}

void TLeituraEtiquetaFornecedor::LocalizaParametrosFornecedores(const std::string& campo, double Tamanho,
                                                                double codEntidade) {
  qryParametrosCodigoBarraFornecedor.Close();
  qryParametrosCodigoBarraFornecedor.ParamByName("codigo_entidade").SetAsFloat(codEntidade);
  qryParametrosCodigoBarraFornecedor.ParamByName("tamanho").SetAsFloat(Tamanho);
  qryParametrosCodigoBarraFornecedor.ParamByName("campo").SetAsString(forms::Trim(campo));
  qryParametrosCodigoBarraFornecedor.Open();
}

void TLeituraEtiquetaFornecedor::MontaDataFornecedor(const std::string& value, const std::string& format,
                                                     std::string& result) {
  std::string dia, mes, ano;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = i < value.size() ? value[i] : '\0';
    if (c == '\0') continue;
    const char f = static_cast<char>(std::toupper(static_cast<unsigned char>(format[i])));
    (f == 'D' ? dia : f == 'M' ? mes : ano) += c;
  }
  result = dia + "/" + mes + "/" + ano;
}

std::optional<std::string> TLeituraEtiquetaFornecedor::RecepcaoDaEtiquetaLida(const std::string& codigo,
                                                                              double tamanho,
                                                                              double entidade) {
  LocalizaParametrosFornecedores("", tamanho, entidade);
  const int permiteRepetida =
      qryParametrosCodigoBarraFornecedor.IsEmpty()
          ? 0
          : static_cast<int>(
                qryParametrosCodigoBarraFornecedor.FieldByName("PERMITE_LEITURA_ETQ_REPETIDA").AsInteger());
  if (permiteRepetida != 0) return std::nullopt;
  qryValidaEtqFornecedor.Close();
  qryValidaEtqFornecedor.ParamByName("etiqueta_fornecedor").SetAsString(codigo);
  qryValidaEtqFornecedor.Open();
  if (qryValidaEtqFornecedor.IsEmpty()) return std::nullopt;
  return qryValidaEtqFornecedor.FieldByName("id_recepcao_produto").AsString();
}

TLeituraFornecedor TLeituraEtiquetaFornecedor::Le(const std::string& codigo, double tamanho,
                                                  double entidade) {
  TLeituraFornecedor l;
  db::TQuery& q = qryParametrosCodigoBarraFornecedor;
  auto campo = [&](const char* nome, bool& manual) {
    LocalizaParametrosFornecedores(nome, tamanho, entidade);
    if (q.IsEmpty()) manual = true;
    return !q.IsEmpty();
  };
  auto fatia = [&] {
    return Fatia(codigo, q.FieldByName("POSICAO").AsInteger(), q.FieldByName("TAMANHO").AsInteger());
  };
  auto calcula = [&] { return q.FieldByName("CALCULA_CAMPO").AsInteger() == 1; };
  auto data = [&](forms::TDateTime& valor, bool& manual) {
    const std::string tipo = TipoCampo(q);
    const std::string s = fatia();
    std::string texto;
    if (!s.empty()) MontaDataFornecedor(s, q.FieldByName("FORMATO").AsString(), texto);
    if (TipoLido(tipo)) {
      if (s.empty())
        manual = true;
      else
        valor = forms::StrToDate(texto);
    } else if (tipo == "D") {
      valor = DataObrigatoria(q.FieldByName("CASO_NULO").AsString());
    }
    if (tipo == "M" || valor == 0) manual = true;
  };
  auto numero = [&](double& valor, bool& manual, const std::function<bool()>& calculado) {
    const std::string tipo = TipoCampo(q);
    const std::string formato = forms::Trim(q.FieldByName("FORMATO").AsString());
    const int decimais = formato.empty() ? 0 : static_cast<int>(forms::StrToInt(formato));
    if (calculado && calculado()) {
    } else {
      if (TipoLido(tipo)) {
        const std::string s = fatia();
        if (s.empty())
          manual = true;
        else
          valor = NumeroObrigatorio(s);
      } else if (tipo == "D") {
        valor = NumeroObrigatorio(q.FieldByName("CASO_NULO").AsString());
      }
      if (valor != 0) valor /= std::pow(10.0, decimais);
    }
    if (tipo == "M" || valor == 0) manual = true;
  };

  if (campo("CODIGO_PRODUTO", l.mProduto)) {
    const std::string tipo = TipoCampo(q);
    const std::string material = tipo == "C" ? forms::Trim(fatia()) : q.FieldByName("CASO_NULO").AsString();
    if (!material.empty()) {
      qryLocalizaMaterialFornecedor.Close();
      qryLocalizaMaterialFornecedor.ParamByName("CODIGO_MATERIAL_FORNECEDOR")
          .SetAsFloat(forms::StrToFloat(material));
      qryLocalizaMaterialFornecedor.ParamByName("CODIGO_ENTIDADE").SetAsFloat(entidade);
      qryLocalizaMaterialFornecedor.Open();
      if (!qryLocalizaMaterialFornecedor.IsEmpty()) {
        l.produto = qryLocalizaMaterialFornecedor.FieldByName("CODIGO_PRODUTO").AsString();
        l.sequencial = qryLocalizaMaterialFornecedor.FieldByName("SEQUENCIAL_PRODUTO").AsFloat();
        l.diasValidade = qryLocalizaMaterialFornecedor.FieldByName("DIAS_VALIDADE").AsFloat();
        l.pesoBrutoProduto = qryLocalizaMaterialFornecedor.FieldByName("PESO_BRUTO").AsFloat();
      }
    }
    if (l.produto.empty() || tipo == "M") l.mProduto = true;
  }
  if (campo("DATA_PRODUCAO", l.mProducao)) data(l.producao, l.mProducao);
  if (campo("DATA_VALIDADE", l.mValidade)) {
    if (calcula()) {
      // Computed from the production date (none yet: no validity either).
      l.validade = l.producao > 0 ? l.producao + l.diasValidade : 0;
      if (TipoCampo(q) == "M" || l.validade == 0) l.mValidade = true;
    } else {
      data(l.validade, l.mValidade);
    }
  }
  if (campo("PESO_LIQUIDO", l.mLiquido)) numero(l.pesoLiquido, l.mLiquido, nullptr);
  if (campo("PESO_BRUTO", l.mBruto))
    numero(l.pesoBruto, l.mBruto, [&] {
      if (!calcula()) return false;
      l.pesoBruto = l.pesoBrutoProduto;
      return true;
    });
  if (campo("QUANTIDADE", l.mQuantidade)) numero(l.quantidade, l.mQuantidade, nullptr);
  if (campo("TARA_TOTAL", l.mTara))
    numero(l.tara, l.mTara, [&] {
      if (!calcula() || l.pesoLiquido == 0 || l.pesoBruto == 0) return false;
      l.tara = l.pesoBruto - l.pesoLiquido;
      return true;
    });
  if (l.quantidade == 0) l.quantidade = 1;

  return l;
}

}  // namespace recepcao
