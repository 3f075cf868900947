#include "reception/U_Recepcao_Regras_Caixa.h"

#include <cmath>

#include "base/U_VESKA.h"
#include "db/TQuery.h"
#include "forms/core/SysUtils.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Valores.h"

namespace recepcao {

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
  q.ParamByName("produto").SetAsFloat(sequencialProduto);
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
      ":p_qtd_cx) TARA_TOTAL, NVL(e.peso, 0) PESO_EMBALAGEM FROM veska_ven.produto p, veska_ven.embalagem e "
      "WHERE e.sequencial_embalagem(+) = p.sequencial_embalagem AND p.codigo_produto = :p_codigo_produto");
  q.ParamByName("p_codigo_produto").SetAsString(codigoProduto);
  q.ParamByName("p_qtd_pc").SetAsFloat(1);
  q.ParamByName("p_qtd_cx").SetAsFloat(caixas);
  q.Open();
  TTaraProduto t;
  if (q.IsEmpty()) return t;
  t.embalagem = q.FieldByName("TARA_EMBALAGEM").AsFloat() / caixas;
  t.caixa = q.FieldByName("PESO_EMBALAGEM").AsFloat();
  t.totalPorCaixa = q.FieldByName("TARA_TOTAL").AsFloat() / caixas;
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

}  // namespace recepcao
