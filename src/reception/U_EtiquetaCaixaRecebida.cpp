#include "reception/U_EtiquetaCaixaRecebida.h"

#include "base/U_MensagemPadrao.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "reception/U_EtiquetaDevida.h"

namespace recepcao {

TEtiquetaCaixaRecebida::TEtiquetaCaixaRecebida()
    : IniciaLote([](const TEtiqueta& e) { CriarEtq(e, false); }) {
  Q_CaixaRecepcionada.DatabaseName = "Data_Base";
  Q_CaixaRecepcionada.SQL.Assign(std::vector<std::string>{
      "SELECT le.id_lote_entrada ID_LOTE_ENTRADA, le.numero_caixa NUMERO_CAIXA, le.peso PESO,",
      "       le.quantidade QUANTIDADE, le.data_producao DATA_PRODUCAO, le.sequencial_produto "
      "SEQUENCIAL_PRODUTO,",
      "       NVL(le.cancelado, 0) CANCELADO, le.id_item_pedido_lote ID_ITEM_PEDIDO_LOTE, le.expedido "
      "EXPEDIDO,",
      "       le.id_ordem_venda ID_ORDEM_VENDA, le.id_idioma ID_IDIOMA", "  FROM veska_pcp.lote_entrada le",
      " WHERE le.id_item_recepcao_produto = :id_item_recepcao_produto"});
}

void TEtiquetaCaixaRecebida::Imprime(const TConfiguracaoEtiquetaCaixa& cfg, double idItemRecepcao,
                                     double idGancheira, const std::function<void()>& semPorta) {
  TEtiqueta etq;
  if (idGancheira != 0) {
    if (cfg.layoutGancheira == 0) {
      ExibeMensagem(
          "É necessário configurar o Layout de Gancheira no Cadastro de \"Parâmetros da Produção\"!", 19,
          false);
      return;
    }
    etq.idLayoutImpressao = cfg.layoutGancheira;
    etq.idGancheira = db::Variant(idGancheira);
    etq.imprimeTesteira = cfg.imprimeTesteira;
  } else {
    Q_CaixaRecepcionada.Close();
    Q_CaixaRecepcionada.ParamByName("id_item_recepcao_produto").SetAsFloat(idItemRecepcao);
    Q_CaixaRecepcionada.Open();
    if (Q_CaixaRecepcionada.IsEmpty()) {
      ExibeMensagem(
          "Atenção! O Cadastro do produto está com a opção \"Sem Código de Barras\" marcada! \r"
          "Verificar o cadastro de produto, aba informações complementares!!!",
          23, false);
      return;
    }
    if (cfg.layoutCaixa == 0) {
      ExibeMensagem("É necessário configurar o Layout de Etiqueta no Cadastro de \"Parâmetros de Vendas\"!!!",
                    19, false);
      return;
    }
    etq.imprimeTesteira = cfg.imprimeTesteira;
    etq.idLoteEntrada = Q_CaixaRecepcionada.FieldByName("ID_LOTE_ENTRADA").Value();
    etq.numeroCaixa = Q_CaixaRecepcionada.FieldByName("NUMERO_CAIXA").AsString();
    etq.idLayoutImpressao = cfg.layoutCaixa;
    etq.idIdioma = Q_CaixaRecepcionada.FieldByName("ID_IDIOMA").Value();
  }
  etq.usaSpoolImpressora = false;
  etq.codigoEmpresa = db::Variant(static_cast<int64_t>(cfg.empresa));
  etq.portaImpressora = cfg.porta;
  etq.qtdEtiquetas = 1;
  if (etq.portaImpressora.empty()) {
    // Without a port the label cannot print: the operator is told instead of nothing happening.
    if (semPorta) semPorta();
    return;
  }
  IniciaEtiquetaDevida(etq, {idItemRecepcao, idGancheira}, cfg.idRecepcao, cfg.terminal, IniciaLote);
}

void TEtiquetaCaixaRecebida::Anota(double idItemRecepcao) {
  caixas_.push_back(idItemRecepcao);
}

void TEtiquetaCaixaRecebida::AnotaGancheira(double idItemRecepcao, double idGancheira) {
  itemGancheira_ = idItemRecepcao;
  gancheira_ = idGancheira;
}

void TEtiquetaCaixaRecebida::ImprimeAnotadas(const TConfiguracaoEtiquetaCaixa& cfg,
                                             const std::function<void()>& semPorta) {
  const std::vector<double> caixas = std::move(caixas_);
  const double item = itemGancheira_, gancheira = gancheira_;
  Esquece();
  for (double c : caixas) Imprime(cfg, c, 0, semPorta);
  if (gancheira != 0) Imprime(cfg, item, gancheira, semPorta);
}

void TEtiquetaCaixaRecebida::Esquece() {
  caixas_.clear();
  itemGancheira_ = gancheira_ = 0;
}

}  // namespace recepcao
