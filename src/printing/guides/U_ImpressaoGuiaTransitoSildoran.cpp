#include "printing/guides/U_ImpressaoGuiaTransitoSildoran.h"

#include "forms/core/SysUtils.h"
#include "printing/guides/RodapesGuia.h"

void ImprimeRodapeGuiaSildoran(TF_CertificadoInspecao& janela) {
  guia::ImprimeRodapeJanela(janela, {});
}

void ImprimeGuiaTransitoSildoran(TF_CertificadoInspecao** janela) {
  guia::GuiaLinhas g;
  g.F = 11;
  g.N = 12;
  g.item.colunaDescricao = 10;
  g.item.colunaPeso = 68;
  g.item.colunaQuantidade = 92;
  g.item.colunaNatureza = 108;
  g.cabecalho = guia::Cabecalho::Colunas;
  g.larguraEstrelas = 73;
  g.colunaEstrelas = 8;
  g.colunaObservacao = 6;
  g.rodape = [](cert::Execucao& e) {
    if (guia::UsaRodapeProprio(e.janela))
      ImprimeRodapeGuiaSildoran(e.Janela());
    else
      ImprimeRodapeGuiaPadrao(e.Janela());
  };
  guia::ImprimeGuiaLinhas(janela, g);
}
