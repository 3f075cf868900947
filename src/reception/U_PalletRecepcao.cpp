#include "reception/U_PalletRecepcao.h"

#include "db/TQuery.h"
#include "forms/core/SysUtils.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Valores.h"

namespace recepcao {

namespace {

const char* const kNaoEfetuada = "\rPalletização não efetuada !";

void Prepara(db::TQuery& q, std::vector<std::string> sql) {
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(std::move(sql));
}

}  // namespace

void AdicionaCaixaPalletConfigurado(double idItemRecepcao, double idPallet, bool retornoEstoque,
                                    const std::function<void(const std::string&)>& mensagem) {
  auto recusa = [&](const std::string& texto) { mensagem(texto + kNaoEfetuada); };
  db::TQuery caixaQ;
  Prepara(caixaQ, {"SELECT le.id_lote_entrada ID_LOTE_ENTRADA, le.numero_caixa NUMERO_CAIXA,",
                   "       le.sequencial_produto SEQUENCIAL_PRODUTO, NVL(le.cancelado, 0) CANCELADO,",
                   "       le.id_item_pedido_lote ID_ITEM_PEDIDO_LOTE, le.expedido EXPEDIDO,",
                   "       le.id_ordem_venda ID_ORDEM_VENDA", "  FROM veska_pcp.lote_entrada le",
                   " WHERE le.id_item_recepcao_produto = :id_item_recepcao_produto"});
  caixaQ.ParamByName("id_item_recepcao_produto").SetAsFloat(idItemRecepcao);
  caixaQ.Open();
  if (caixaQ.IsEmpty()) {
    // No box record: the item's own box number names the box.
    const db::Variant caixa = ValorConsulta(
        "SELECT numero_caixa FROM veska_ven.item_recepcao_produto WHERE id_item_recepcao_produto = :id",
        {{"id", idItemRecepcao}});
    recusa("Etiqueta recepcionada (" + caixa.AsString() + ") não localizada!");
    return;
  }
  const std::string caixa = caixaQ.FieldByName("NUMERO_CAIXA").AsString();
  if (recepcao::NumeroDoValor(caixaQ.FieldByName("EXPEDIDO").Value()) == 1 ||
      (!retornoEstoque && !recepcao::ValorVazio(caixaQ.FieldByName("ID_ITEM_PEDIDO_LOTE").Value()))) {
    recusa("A etiqueta recepcionada (" + caixa + ") está expedida no sistema!");
    return;
  }
  if (recepcao::NumeroDoValor(caixaQ.FieldByName("CANCELADO").Value()) == 1) {
    recusa("A etiqueta recepcionada (" + caixa + ") está cancelada no sistema!");
    return;
  }
  db::TQuery pallet;
  Prepara(pallet, {"SELECT p.id_pallet ID_PALLET, p.sequencial_produto SEQUENCIAL_PRODUTO,",
                   "       TRIM(pr.codigo_produto) CODIGO_PRODUTO, p.id_ordem_venda ID_ORDEM_VENDA,",
                   "       p.situacao SITUACAO, p.id_camara ID_CAMARA, p.tipo TIPO_PALLET",
                   "  FROM veska_pcp.pallet p, veska_ven.produto pr",
                   " WHERE pr.sequencial_produto(+) = p.sequencial_produto",
                   "   AND p.id_pallet = :id_pallet", "   AND p.id_endereco_almoxarifado IS NULL"});
  pallet.ParamByName("id_pallet").SetAsFloat(idPallet);
  pallet.Open();
  if (pallet.IsEmpty()) {
    // Never pallet 0 to the server: a pallet missing or already addressed takes no box here.
    recusa("Pallet " + forms::FloatToStr(idPallet) + " não localizado ou já endereçado!");
    return;
  }
  const std::string id = pallet.FieldByName("ID_PALLET").AsString();
  // A closed pallet has its label: a box added now would not be on it. (A pallet taken apart is
  // refused by the package.)
  if (pallet.FieldByName("SITUACAO").AsString() == "C") {
    recusa("O Pallet " + id + " está encerrado!");
    return;
  }
  const double produtoPallet = recepcao::NumeroDoValor(pallet.FieldByName("SEQUENCIAL_PRODUTO").Value());
  const double produtoCaixa = recepcao::NumeroDoValor(caixaQ.FieldByName("SEQUENCIAL_PRODUTO").Value());
  if (pallet.FieldByName("TIPO_PALLET").AsString() == "N" && produtoPallet != 0 &&
      produtoCaixa != produtoPallet) {
    // Any of the box product's similar products may name the pallet's product.
    const db::Variant similar = ValorConsulta(
        "SELECT COUNT(*) FROM veska_ven.produto_similar_pallet s, veska_ven.produto p "
        "WHERE p.sequencial_produto = s.sequencial_produto AND s.sequencial_produto_filho = :filho "
        "AND s.sequencial_produto = :pallet",
        {{"filho", produtoCaixa}, {"pallet", produtoPallet}});
    if (recepcao::NumeroDoValor(similar) == 0) {
      recusa("Não é possível inserir este produto no pallet " + id + "!\rPallet permite somente o Produto " +
             pallet.FieldByName("CODIGO_PRODUTO").AsString() + "!");
      return;
    }
  }
  const db::Variant ordem = pallet.FieldByName("ID_ORDEM_VENDA").Value();
  if (!recepcao::ValorVazio(ordem) &&
      recepcao::NumeroDoValor(caixaQ.FieldByName("ID_ORDEM_VENDA").Value()) != ordem.AsFloat()) {
    recusa("A etiqueta recepcionada " + caixa + " não pertence ao contrato (Ordem Venda) nº " +
           ordem.AsString() + " do Pallet " + id + "!");
    return;
  }
  db::TQuery q;
  Prepara(q, {"BEGIN ",
              "   veska_pcp.pkg_pallet.adiciona_caixa_pallet(:id_pallet, :id_camara, :id_lote_entrada); ",
              "END;"});
  q.ParamByName("id_pallet").SetAsFloat(pallet.FieldByName("ID_PALLET").AsFloat());
  const double camara = recepcao::NumeroDoValor(pallet.FieldByName("ID_CAMARA").Value());
  q.ParamByName("id_camara").SetValue(camara == 0 ? db::Variant() : db::Variant(camara));
  q.ParamByName("id_lote_entrada").SetAsFloat(caixaQ.FieldByName("ID_LOTE_ENTRADA").AsFloat());
  q.ExecSQL();
}

}  // namespace recepcao
