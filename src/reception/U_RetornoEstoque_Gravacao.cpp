#include "reception/U_RetornoEstoque_Gravacao.h"

#include "base/U_VESKA.h"
#include "forms/core/Exception.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Regras_Caixa.h"
#include "reception/U_Recepcao_Valores.h"

namespace recepcao {

void PreparaInsercaoItemRetorno(db::TQuery& q) {
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(std::vector<std::string>{
      "INSERT /*PRG #000*/ INTO veska_ven.item_recepcao_produto (id_item_recepcao_produto, "
      "id_recepcao_produto,",
      "  sequencial_produto, numero_caixa, codigo_almoxarifado, quantidade, peso, forma_entrada, usuario,",
      "  data_producao, id_destino_recepcao_produto, tara_embalagem, tara_caixa, tara_total, id_idioma,",
      "  sequencia_rastreabilidade, banda, id_recepcao_item_rastreado, sequencial_produto_origem, "
      "etiqueta_fornecedor,",
      "  data_abate, data_validade, numero_lote, id_gancheira, quantidade_gancheira, sif, id_pallet)",
      "VALUES (:id_item, :id_recepcao, :sequencial_produto, :numero_caixa, :codigo_almoxarifado, "
      ":quantidade, :peso,",
      "  :forma_entrada, :usuario, :data_producao, :id_destino, :tara_embalagem, :tara_caixa, :tara_total, "
      ":id_idioma,",
      "  NULL, NULL, NULL, NULL, NULL, :data_abate, :data_validade, :numero_lote, :id_gancheira,",
      "  :quantidade_gancheira, :sif, :id_pallet)"});
}

TGravacaoCaixaRetorno::TGravacaoCaixaRetorno(db::Session& sessao, db::TQuery& insercao,
                                             TCaixaRetornoAGravar caixa, TPassosGravacaoRetorno passos)
    : sessao_(sessao), insercao_(insercao), caixa_(std::move(caixa)), passos_(std::move(passos)) {}

void TGravacaoCaixaRetorno::Grava() {
  itens_.clear();
  palletsFechados_.clear();
  idGancheira_ = 0;
  db::UnitOfWork unidade(sessao_);
  if (const std::string motivo =
          MotivoSemAlteracao(caixa_.idRecepcao, "Recepção encerrada!\rImpossível adicionar algum item.");
      !motivo.empty()) {
    ExibirMensagemExpedicao(motivo, 20);
    forms::Abort();
  }
  // Inside a transaction of the host a failure undoes this box's rows there too.
  db::Savepoint pontoSalvo(sessao_);
  const int caixas = static_cast<int>(caixa_.pesos.size());
  std::string numero = caixa_.numeroCaixa;
  for (int i = 1; i <= caixas; ++i) {
    if (i > 1) numero = ProximoNumeroCaixa(caixa_.codigoFabrica, caixa_.digitosCaixa);
    GravaCaixa(i, numero);
  }
  Passo("confirmacao");
  // Labels for the rows of this unit start once it has committed (a label refused after its
  // message leaves the rows as they are): each box label (or the hook rack's) is recorded as owed
  // here, with the rows.
  if (passos_.etiqueta) {
    if (caixa_.etiquetaCaixas && idGancheira_ == 0)
      for (double id : itens_) passos_.etiqueta(0, id);
    if (idGancheira_ != 0) passos_.etiqueta(idGancheira_, itens_.back());
  }
  if (passos_.etiquetaPallet)
    for (double idPallet : palletsFechados_)
      unidade.AfterCommit([f = passos_.etiquetaPallet, idPallet] {
        try {
          f(idPallet);
        } catch (const forms::EAbort&) {
        }
      });
  pontoSalvo.Release();
  unidade.Commit();
}

void TGravacaoCaixaRetorno::GravaCaixa(int i, const std::string& numero) {
  const int caixas = static_cast<int>(caixa_.pesos.size());
  if (i == 1 && passos_.gancheira) idGancheira_ = passos_.gancheira();
  db::Variant pallet;
  if (passos_.pallet) pallet = passos_.pallet();
  Passo("item " + std::to_string(i));
  const double id = ProximoSequencial("VESKA_VEN.SQ_ITEM_RECEPCAO_PRODUTO");
  const TCaixaRetornoAGravar& c = caixa_;
  const db::ParamValues valores = {
      {"id_item", id},
      {"id_recepcao", c.idRecepcao},
      {"sequencial_produto", c.sequencialProduto},
      {"numero_caixa", numero},
      {"codigo_almoxarifado", c.codigoAlmoxarifado},
      {"quantidade", c.quantidade},
      {"peso", c.pesos[static_cast<size_t>(i - 1)]},
      {"forma_entrada", c.formaEntrada},
      {"usuario", UsuarioBanco()},
      {"data_producao", db::Variant::DateTime(c.producao)},
      {"id_destino", c.idDestino},
      {"tara_embalagem", c.taraEmbalagem},
      {"tara_caixa", c.taraCaixa},
      {"tara_total", c.taraTotal},
      {"id_idioma", c.idIdioma},
      {"data_abate", c.dataAbate},
      {"data_validade", forms::Trim(c.dataValidade).empty()
                            ? db::Variant()
                            : db::Variant::DateTime(forms::StrToDate(c.dataValidade))},
      {"numero_lote", forms::Trim(c.numeroLote).empty() ? db::Variant() : db::Variant(c.numeroLote)},
      {"id_gancheira", ValorOuNuloSeZero(idGancheira_)},
      {"quantidade_gancheira", idGancheira_ != 0 ? db::Variant(static_cast<int64_t>(caixas)) : db::Variant()},
      {"sif", ValorOuNuloSeZero(c.sif)},
      {"id_pallet", pallet},
  };
  for (const auto& [nome, valor] : valores) insercao_.ParamByName(nome).SetValue(valor);
  insercao_.ExecSQL();
  itens_.push_back(id);
  if (!pallet.IsNull()) {
    Passo("pallet " + std::to_string(i));
    PoePalletNaCaixa(sessao_, pallet, id);
  }
  // Automatic palletizing places the box on the configured pallet after the detail window's
  // checks; a refused box stays received without it.
  if (passos_.paletizaAutomatico) passos_.paletizaAutomatico(id);
  if (passos_.palletCompleto)
    if (const std::optional<double> cheio = passos_.palletCompleto()) {
      Passo("fecha pallet " + std::to_string(i));
      FechaPallet(sessao_, *cheio);
      palletsFechados_.push_back(*cheio);
    }
}

}  // namespace recepcao
