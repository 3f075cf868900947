#include "reception/U_Recepcao_Regras_Caixa.h"

#include <cmath>
#include <functional>

#include "base/U_VESKA.h"
#include "db/TQuery.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Valores.h"

namespace recepcao {

std::string CodigoFabricaDaEmpresa(int empresa) {
  const db::Variant imprime = ValorConsulta(
      "SELECT imprime_empresa FROM veska_pcp.parametro_numero_etiqueta WHERE codigo_empresa = :e",
      {{"e", empresa}});
  return !imprime.IsNull() && imprime.AsInteger() == 1 ? forms::FormatFloat("000", empresa).substr(0, 3)
                                                       : std::string();
}

std::string FormataNumeroCaixa(double numero, size_t digitos) {
  return forms::FormatFloat(std::string(digitos, '0'), numero);
}

std::string ProximoNumeroCaixa(const std::string& codigoFabrica, size_t digitos) {
  const double sequencia = ProximoSequencial("VESKA_PCP.SQ_NUMERO_CAIXA");
  return forms::Trim(
      FormataNumeroCaixa(NumeroDoTexto(forms::FormatFloat("0", sequencia) + codigoFabrica), digitos));
}

double ArredondaPar(double valor, int decimais) {
  const double fator = std::pow(10.0, decimais);
  return std::nearbyint(valor * fator) / fator;
}

double PrimeiraLinhaTendal(int empresa) {
  const db::Variant linha = ValorConsulta(
      "SELECT MIN(id_linha_producao) FROM veska_pcp.linha_producao WHERE codigo_empresa = :e AND "
      "tipo_processo = 'T'",
      {{"e", empresa}});
  return linha.IsNull() ? 0 : linha.AsFloat();
}

void InsereGancheira(double idGancheira, double sequencialProduto, const db::Variant& endereco,
                     double idLinha) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "INSERT INTO veska_pcp.gancheira (id_gancheira, sequencial_produto, id_endereco_almoxarifado, "
      "id_linha_producao, "
      "data_criacao, usuario_criacao) VALUES (:id, :produto, :endereco, :linha, TRUNC(SYSDATE), :usuario)");
  q.ParamByName("id").SetAsFloat(idGancheira);
  q.ParamByName("produto").SetValue(ValorOuNuloSeZero(sequencialProduto));
  q.ParamByName("endereco").SetValue(endereco);
  q.ParamByName("linha").SetValue(ValorOuNuloSeZero(idLinha));
  q.ParamByName("usuario").SetAsString(UsuarioBanco());
  q.ExecSQL();
}

TTaraProduto TaraProduto(const std::string& codigoProduto, double caixas) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "SELECT /*PRG #315*/ VESKA_VEN.PESO_BRUTO_PRODUTO(p.sequencial_produto, 0, :p_qtd_pc, :p_qtd_cx) - "
      "NVL(e.peso, 0) TARA_EMBALAGEM, VESKA_VEN.PESO_BRUTO_PRODUTO(p.sequencial_produto, 0, :p_qtd_pc, "
      ":p_qtd_cx) TARA_TOTAL, NVL(e.peso, 0) PESO_EMBALAGEM, p.tipo_classificacao TIPO_CLASSIFICACAO, "
      "p.utiliza_gancheira UTILIZA_GANCHEIRA, p.tara_gancheira TARA_GANCHEIRA, p.tara_carretilha "
      "TARA_CARRETILHA FROM veska_ven.produto p, veska_ven.embalagem e "
      "WHERE e.sequencial_embalagem(+) = p.sequencial_embalagem AND p.codigo_produto = :p_codigo_produto");
  q.ParamByName("p_codigo_produto").SetAsString(codigoProduto);
  q.ParamByName("p_qtd_pc").SetAsFloat(1);
  q.ParamByName("p_qtd_cx").SetAsFloat(caixas);
  q.Open();
  TTaraProduto t;
  if (q.IsEmpty()) return t;
  t.achou = true;
  t.total = q.FieldByName("TARA_TOTAL").AsFloat();
  t.embalagem = q.FieldByName("TARA_EMBALAGEM").AsFloat() / caixas;
  t.caixa = q.FieldByName("PESO_EMBALAGEM").AsFloat();
  t.totalPorCaixa = t.total / caixas;
  t.tipoClassificacao = q.FieldByName("TIPO_CLASSIFICACAO").AsString();
  t.utilizaGancheira = q.FieldByName("UTILIZA_GANCHEIRA").AsInteger() == 1;
  t.taraGancheira = q.FieldByName("TARA_GANCHEIRA").AsFloat();
  t.taraCarretilha = q.FieldByName("TARA_CARRETILHA").AsFloat();
  return t;
}

void PoePalletNaCaixa(db::Session& sessao, const db::Variant& idPallet, double idItemRecepcao) {
  sessao.Execute("UPDATE veska_pcp.lote_entrada SET id_pallet = :p WHERE id_item_recepcao_produto = :i",
                 {{"p", idPallet}, {"i", idItemRecepcao}});
}

void FechaPallet(db::Session& sessao, double idPallet) {
  sessao.Execute("BEGIN UPDATE veska_pcp.pallet SET situacao = 'C' WHERE id_pallet = :id_pallet; END;",
                 {{"id_pallet", idPallet}});
}

namespace {

// The grid's pallet is open and what remains of its capacity matches `resta`.
bool RestanteDoPalletAberto(const db::TDataSet& grade, const std::function<bool(double)>& resta) {
  if (!grade.Active() || grade.IsEmpty()) return false;
  const db::TField& restante = grade.FieldByName("RESTANTE");
  return !restante.IsNull() && resta(restante.AsFloat()) &&
         forms::UpperCase(forms::Trim(grade.FieldByName("SITUACAO").AsString())) == "I";
}

}  // namespace

bool PalletCompleto(const db::TDataSet& grade) {
  return RestanteDoPalletAberto(grade, [](double r) { return r == 0; });
}

void VerificaCapacidadePallet(const db::TDataSet& grade) {
  if (RestanteDoPalletAberto(grade, [](double r) { return r < 0; }))
    throw forms::Exception("A caixa não foi gravada: o Pallet " + grade.FieldByName("ID_PALLET").AsString() +
                           " já está completo (capacidade: " + grade.FieldByName("CAPACIDADE").AsString() +
                           ") e deve ser encerrado antes de receber outra caixa.");
}

}  // namespace recepcao
