#include "reception/U_GravacaoCaixaRecepcao.h"

#include "base/U_MensagemPadrao.h"
#include "base/U_VESKA.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/core/Exception.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Regras_Caixa.h"
#include "reception/U_Recepcao_Valores.h"

namespace recepcao {

TGravacaoCaixa::TGravacaoCaixa() {
  Q_AddItemRecepcao.DatabaseName = "Data_Base";
  Q_AddItemRecepcao.SQL.Assign(std::vector<std::string>{
      "INSERT /*PRG #000*/ INTO veska_ven.item_recepcao_produto",
      "  (id_item_recepcao_produto, id_recepcao_produto, sequencial_produto, numero_caixa, "
      "codigo_almoxarifado,",
      "   quantidade, peso, forma_entrada, usuario, data_producao, id_destino_recepcao_produto,",
      "   tara_embalagem, tara_caixa, tara_total, id_idioma, sequencia_rastreabilidade, banda,",
      "   id_recepcao_item_rastreado, data_abate, data_validade, numero_lote, id_gancheira,",
      "   quantidade_gancheira, sif, etiqueta_fornecedor, id_pallet, numero_nota_entrada, nome_terminal,",
      "   sequencial_produto_origem)", "VALUES",
      "  (:ID_ITEM_RECEPCAO_PRODUTO, :ID_RECEPCAO_PRODUTO, :SEQUENCIAL_PRODUTO, :NUMERO_CAIXA,",
      "   :CODIGO_ALMOXARIFADO, :QUANTIDADE, :PESO, :FORMA_ENTRADA, :USUARIO, :DATA_PRODUCAO,",
      "   :ID_DESTINO_RECEPCAO_PRODUTO, :TARA_EMBALAGEM, :TARA_CAIXA, :TARA_TOTAL,",
      "   DECODE(:ID_IDIOMA, 0, NULL, :ID_IDIOMA), :SEQUENCIA_RASTREABILIDADE, :BANDA,",
      "   DECODE(:ID_RECEPCAO_ITEM_RASTREADO, 0, NULL, :ID_RECEPCAO_ITEM_RASTREADO), :DATA_ABATE,",
      "   :DATA_VALIDADE, :NUMERO_LOTE, DECODE(:ID_GANCHEIRA, 0, NULL, :ID_GANCHEIRA), "
      ":QUANTIDADE_GANCHEIRA,",
      "   :SIF, :ETIQUETA_FORNECEDOR, DECODE(:ID_PALLET, 0, NULL, :ID_PALLET), :NUMERO_NOTA_ENTRADA,",
      "   :NOME_TERMINAL, DECODE(:SEQUENCIAL_PRODUTO_ORIGEM, 0, NULL, :SEQUENCIAL_PRODUTO_ORIGEM))"});
}

std::vector<TLinhaGravada> TGravacaoCaixa::Grava(const TCaixaGravacao& caixa, const TDadosGravacao& dados,
                                                 const TPassosGravacao& passos) {
  if (const std::string motivo =
          MotivoSemAlteracao(dados.idRecepcao, "Recepção encerrada!\rImpossível adicionar algum item.");
      !motivo.empty()) {
    ExibeMensagem(motivo, 20, false);
    forms::Abort();
  }
  std::vector<TLinhaGravada> linhas;
  long double lancado = 0;  // the weight already written for the hook rack
  double gancheira = 0;
  const int quantidade = caixa.QuantidadeEtiquetas;
  for (int i = 1; i <= quantidade; ++i) {
    TLinhaGravada linha;
    if (i == 1) {
      if (passos.gancheira) gancheira = passos.gancheira();
      linha.numeroCaixa = caixa.NumeroCaixa;
    } else {
      linha.numeroCaixa = NumeroCaixaSeguinte(caixa, dados, passos);
    }
    // The same box of the same product is received once per reception.
    if (ValorConsulta(
            "SELECT COUNT(*) FROM veska_ven.item_recepcao_produto "
            "WHERE id_recepcao_produto = :id AND sequencial_produto = :produto "
            "AND numero_caixa = :caixa",
            {{"id", dados.idRecepcao}, {"produto", caixa.SequencialProduto}, {"caixa", linha.numeroCaixa}})
            .AsInteger() > 0) {
      ExibeMensagem("Atenção!\rEsta etiqueta já foi recepcionada!", 28, false);
      forms::Abort();
    }
    linha.peso = caixa.Peso;
    // The last piece of a hook rack takes the rest, so the pieces add up to the rack's weight.
    if (!dados.arredondaGancheira && quantidade > 1 && i == quantidade)
      linha.peso = static_cast<double>(static_cast<long double>(dados.pesoGancheira) - lancado);
    linha.item = ProximoSequencial("VESKA_VEN.SQ_ITEM_RECEPCAO_PRODUTO");
    linha.pallet = passos.pallet ? passos.pallet(caixa.SequencialProduto) : 0;
    linha.gancheira = gancheira;
    Insere(dados, caixa, linha);
    linhas.push_back(linha);
    lancado += linha.peso;
    if (passos.depois) passos.depois(linha);
  }
  return linhas;
}

std::string TGravacaoCaixa::NumeroCaixaSeguinte(const TCaixaGravacao& caixa, const TDadosGravacao& dados,
                                                const TPassosGravacao& passos) {
  const double sequencia = passos.proximaSequencia();
  double numero = 0;
  std::string b;
  if (caixa.TamanhoNumeroCaixa > 0 &&
      forms::TryStrToFloat(forms::FloatToStr(sequencia) + dados.codigoFabrica, numero))
    b = forms::Trim(
        forms::FormatFloat(std::string(static_cast<size_t>(caixa.TamanhoNumeroCaixa), '0'), numero));
  if (b.empty()) {
    forms::Application::MessageBox(
        "Problemas ao gerar um numero de caixa novo.\r\nProcesso não concluído na totalidade!",
        ".:: Advertência ::.", forms::MB_OK | forms::MB_ICONERROR);
    forms::Abort();
  }
  return b;
}

void TGravacaoCaixa::Insere(const TDadosGravacao& dados, const TCaixaGravacao& caixa,
                            const TLinhaGravada& linha) {
  db::TQuery& q = Q_AddItemRecepcao;
  const db::Variant nulo;
  q.ParamByName("ID_ITEM_RECEPCAO_PRODUTO").SetAsFloat(linha.item);
  q.ParamByName("ID_RECEPCAO_PRODUTO").SetAsFloat(dados.idRecepcao);
  q.ParamByName("SEQUENCIAL_PRODUTO").SetAsFloat(caixa.SequencialProduto);
  q.ParamByName("NUMERO_CAIXA").SetAsString(linha.numeroCaixa);
  q.ParamByName("CODIGO_ALMOXARIFADO").SetValue(dados.almoxarifado);
  q.ParamByName("QUANTIDADE").SetAsFloat(caixa.Quantidade);
  q.ParamByName("PESO").SetAsFloat(linha.peso);
  q.ParamByName("FORMA_ENTRADA")
      .SetValue(dados.formaEntrada ? db::Variant(std::string(1, dados.formaEntrada)) : nulo);
  q.ParamByName("USUARIO").SetAsString(UsuarioBanco());
  q.ParamByName("DATA_PRODUCAO").SetAsDateTime(caixa.DataProducao);
  q.ParamByName("ID_DESTINO_RECEPCAO_PRODUTO")
      .SetValue(ValorOuNuloSeZero(NumeroDoValor(caixa.DestinoRecepcao)));
  q.ParamByName("TARA_EMBALAGEM").SetAsFloat(caixa.TaraEmbalagem);
  q.ParamByName("TARA_CAIXA").SetAsFloat(caixa.TaraCaixa);
  q.ParamByName("TARA_TOTAL").SetAsFloat(caixa.TaraTotal);
  q.ParamByName("ID_IDIOMA").SetAsFloat(NumeroDoValor(caixa.IdIdioma));
  if (dados.rastreado) {
    q.ParamByName("SEQUENCIA_RASTREABILIDADE").SetAsInteger(dados.rastrSequencia);
    q.ParamByName("BANDA").SetAsInteger(dados.rastrBanda);
    q.ParamByName("ID_RECEPCAO_ITEM_RASTREADO").SetAsFloat(dados.rastrId);
  } else {
    q.ParamByName("SEQUENCIA_RASTREABILIDADE").SetValue(nulo);
    q.ParamByName("BANDA").SetValue(nulo);
    q.ParamByName("ID_RECEPCAO_ITEM_RASTREADO").SetAsFloat(0);
  }
  if (dados.dataAbate > 0)
    q.ParamByName("DATA_ABATE").SetAsDateTime(dados.dataAbate);
  else
    q.ParamByName("DATA_ABATE").SetValue(nulo);
  if (dados.temValidade)
    q.ParamByName("DATA_VALIDADE").SetAsDateTime(dados.dataValidade);
  else
    q.ParamByName("DATA_VALIDADE").SetValue(nulo);
  q.ParamByName("NUMERO_LOTE").SetValue(dados.numeroLote);
  q.ParamByName("ID_GANCHEIRA").SetAsFloat(linha.gancheira);
  q.ParamByName("QUANTIDADE_GANCHEIRA")
      .SetValue(linha.gancheira != 0 ? db::Variant(static_cast<int64_t>(dados.quantidadeGancheira)) : nulo);
  q.ParamByName("SIF").SetValue(ValorOuNuloSeZero(dados.sif));
  q.ParamByName("ETIQUETA_FORNECEDOR").SetValue(nulo);
  q.ParamByName("ID_PALLET").SetAsFloat(linha.pallet);
  q.ParamByName("NUMERO_NOTA_ENTRADA").SetValue(dados.formaEntrada == 'L' ? dados.numeroNotaEntrada : nulo);
  q.ParamByName("NOME_TERMINAL").SetAsString(dados.nomeTerminal);
  q.ParamByName("SEQUENCIAL_PRODUTO_ORIGEM").SetAsFloat(dados.produtoOrigem);
  q.ExecSQL();
}

double TGravacaoCaixa::GravaGancheira(const TGancheiraGravacao& g) {
  const double linhaProducao = g.linhaProducao != 0 ? g.linhaProducao : PrimeiraLinhaTendal(g.empresa);
  const double h = ProximoSequencial("VESKA_PCP.SQ_GANCHEIRA");
  const db::Variant endereco =
      ValorVazio(g.destino)
          ? db::Variant()
          : BuscaCampo("VESKA_VEN.V_DESTINO_RECEPCAO_PRODUTO_MAT", "ID_ENDERECO_ALMOXARIFADO",
                       "ID_DESTINO_RECEPCAO_PRODUTO", "", g.destino);
  if (ValorVazio(endereco)) {
    forms::MessageDlg("Endereço Almoxarifado não localizado para o Destino Informado!", forms::mtError,
                      {forms::mbOK});
    forms::Abort();
  }
  const double produto = NumeroDoValor(
      ValorConsulta("SELECT MIN(sequencial_produto) FROM veska_ven.produto WHERE codigo_produto = :codigo",
                    {{"codigo", g.codigoProduto}}));
  InsereGancheira(h, produto, db::Variant(endereco.AsFloat()), linhaProducao);
  return h;
}

}  // namespace recepcao
