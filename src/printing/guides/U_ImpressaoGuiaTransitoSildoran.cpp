#include "printing/guides/U_ImpressaoGuiaTransitoSildoran.h"

#include "forms/core/SysUtils.h"
#include "printing/common/Composicao.h"
#include "printing/guides/RodapesGuia.h"

void ImprimeRodapeGuiaSildoran(TF_CertificadoInspecao& janela) {
  guia::ImprimeRodapeJanela(janela, {});
}

void ImprimeGuiaTransitoSildoran(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  // The default footer starts on line 22, the line below the eleventh row: with it the item area
  // holds 11 lines (11 to 21), so that no row or observation line lies under its totals.
  const bool rodapeProprio = guia::UsaRodapeProprio(janela);
  guia::GuiaLinhas g;
  g.F = 11;
  g.N = rodapeProprio ? 12 : 11;
  g.item.colunaDescricao = 10;
  g.item.colunaPeso = 68;
  g.item.colunaQuantidade = 92;
  g.item.colunaNatureza = 108;
  g.cabecalho = guia::Cabecalho::Colunas;
  g.larguraEstrelas = 73;
  g.colunaEstrelas = 8;
  g.colunaObservacao = 6;
  g.rodape = [rodapeProprio](cert::Execucao& e) {
    if (rodapeProprio)
      ImprimeRodapeGuiaSildoran(e.Janela());
    else
      ImprimeRodapeGuiaPadrao(e.Janela());
  };
  guia::ImprimeGuiaLinhas(janela, g);
}
