// The return-to-stock window's labels and pallets: the product's line, whether its boxes go on
// the configured pallet, the label layout, the box and hook-rack labels recorded as owed, and
// their reprint.
#include "base/U_VESKA.h"
#include "peripherals/U_FramePaletizar.h"
#include "peripherals/U_GeraEtiquetaProducao.h"
#include "reception/U_EtiquetaDevida.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque.h"

std::vector<recepcao::TEtiquetaDevida> TF_RecepcaoProdutoDetalheRetornoEstoque::EtiquetasDevidas() {
  return recepcao::EtiquetasDevidas(Campo("ID_RECEPCAO_PRODUTO").Value(), NomeTerminal());
}

int TF_RecepcaoProdutoDetalheRetornoEstoque::ReimprimeEtiquetasDevidas(
    const std::vector<recepcao::TEtiquetaDevida>* escolhidas) {
  return recepcao::ReimprimeEtiquetasDevidas(
      Campo("ID_RECEPCAO_PRODUTO").Value(), NomeTerminal(),
      [this](const recepcao::TEtiquetaDevida& e, double produto) {
        if (e.IdPallet != 0) {
          // Recorded again by the frame's own start.
          F_FramePaletizar1->PreparaLayoutPallet(Empresa());
          F_FramePaletizar1->ImprimeEtiquetaPallet(
              e.IdPallet, Empresa(), forms::Trim(cmbPortaImpressora->currentText().toStdString()));
          return true;
        }
        return DefineLayoutEtiqueta(produto) && ImprimeEtiquetaCaixa(e.IdGancheira, e.IdItemRecepcao);
      },
      escolhidas);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::AbreLinhaProduto(double sequencialProduto) {
  if (Q_LinhaProduto.Active() && !Q_LinhaProduto.IsEmpty() &&
      Q_LinhaProduto.FieldByName("SEQUENCIAL_PRODUTO").AsFloat() == sequencialProduto)
    return;
  Q_LinhaProduto.Close();
  Q_LinhaProduto.ParamByName("sequencial_produto").SetAsFloat(sequencialProduto);
  Q_LinhaProduto.Open();
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::PaletizaAutomatico(double sequencialProduto) {
  AbreLinhaProduto(sequencialProduto);
  return ParametroListaInt("PALLETIZA_AUTOMATICO_RECEPCAO") == 1 &&
         !ParametroLista("ID_PALLET_RECEPCAO_PRODUTO").IsNull() && !Q_LinhaProduto.IsEmpty() &&
         Q_LinhaProduto.FieldByName("VALIDA_PALLETIZACAO_EXPEDICAO").AsInteger() == 1;
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::DefineLayoutEtiqueta(double sequencialProduto) {
  AbreLinhaProduto(sequencialProduto);
  const bool tendal = !Q_LinhaProduto.IsEmpty() && Q_LinhaProduto.FieldByName("ORIGEM").AsString() == "T";
  const db::Variant layout =
      ParametroLista(tendal ? "ID_LAYOUT_TENDAL_RECEPCAO" : "ID_LAYOUT_TESTEIRA_RECEPCAO");
  vIdLayoutEtiqueta = layout.IsNull() ? 0 : layout.AsFloat();
  return ckbImprimeEtiqueta->isChecked() &&
         !forms::Trim(cmbPortaImpressora->currentText().toStdString()).empty() && !layout.IsNull();
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::ImprimeEtiquetaCaixa(double idGancheira, double idItem) {
  TEtiqueta e;
  if (idGancheira != 0) {
    const double layout = Q_ParametrosProducao.Active() && !Q_ParametrosProducao.IsEmpty()
                              ? Q_ParametrosProducao.FieldByName("LAYOUT_GANCHEIRA").AsFloat()
                              : 0;
    if (layout == 0) {
      ExibirMensagemExpedicao(
          "É necessário configurar o Layout de Gancheira no Cadastro de \"Parâmetros da Produção\"!", 19);
      return false;
    }
    e.idLayoutImpressao = layout;
    e.idGancheira = db::Variant(idGancheira);
  } else {
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText(
        "SELECT id_lote_entrada, numero_caixa, id_idioma FROM veska_pcp.lote_entrada "
        "WHERE id_item_recepcao_produto = :id");
    q.ParamByName("id").SetAsFloat(idItem);
    q.Open();
    if (q.IsEmpty()) {
      ExibirMensagemExpedicao("Etiqueta recém criada não localizada !!!", 23);
      return false;
    }
    if (vIdLayoutEtiqueta == 0) {
      ExibirMensagemExpedicao(
          "É necessário configurar o Layout de Etiqueta no Cadastro de \"Parâmetros de Vendas\"!!!", 19);
      return false;
    }
    e.idLoteEntrada = q.Fields(0).Value();
    e.numeroCaixa = q.Fields(1).AsString();
    e.idLayoutImpressao = vIdLayoutEtiqueta;
    e.idIdioma = q.Fields(2).Value();
  }
  e.imprimeTesteira = true;
  e.codigoEmpresa = db::Variant(static_cast<int64_t>(Empresa()));
  e.portaImpressora = forms::Trim(cmbPortaImpressora->currentText().toStdString());
  e.usaSpoolImpressora = parametroPeriferico.UsaSpoolImpressaoEtiqueta;
  e.qtdEtiquetas = 1;
  // The batch starts through the seam as it is now: the host may commit after the window is gone.
  recepcao::IniciaEtiquetaDevida(e, {idItem, idGancheira}, Campo("ID_RECEPCAO_PRODUTO").Value(),
                                 NomeTerminal(), [inicia = IniciaLoteEtiqueta](const TEtiqueta& lote) {
                                   if (inicia)
                                     inicia(lote);
                                   else
                                     CriarEtq(lote, false);
                                 });
  return true;
}
