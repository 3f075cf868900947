#include "printing/guides/U_Impressao_Guia_Transito_Henwarro.h"

#include "forms/core/SysUtils.h"
#include "printing/common/Composicao.h"
#include "printing/guides/RodapesGuia.h"

void ImprimeRodapeGuiaHenwarro(TF_CertificadoInspecao& janela) {
  guia::LayoutRodapeFixo l;
  l.colSerie = 49;
  l.linhaEmbarque = 26;
  l.linhaMarca = 27;
  l.linhaOrigem = 28;
  l.colRotuloSIF = 52;
  l.colListaSIF = 58;
  l.linhaTransporte = 29;
  l.linhaLacre = 30;
  l.linhaHora = 31;
  l.linhaViasC = 31;
  l.linhaViasOutro = 32;
  l.linhaObservacao = 32;
  l.linhaDataC = 34;
  l.colCidadeC = 45;
  l.colDiaC = 90;
  l.colMesC = 100;
  l.colAnoC = 130;
  guia::ImprimeRodapeJanela(janela, l);
}

void ImprimeGuiaTransitoHenwarro(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  guia::GuiaLinhas g;
  g.F = 13;
  g.N = 9;
  g.item.colunaDescricao = 10;
  g.item.colunaPeso = 71;
  g.item.colunaQuantidade = 92;
  g.item.colunaNatureza = 108;
  g.cabecalho = guia::Cabecalho::EditConsignatario;
  g.larguraEstrelas = 73;
  g.colunaEstrelas = 8;
  g.colunaObservacao = 6;
  g.rodape = [](cert::Execucao& e) {
    if (guia::UsaRodapeProprio(e.janela))
      ImprimeRodapeGuiaHenwarro(e.Janela());
    else
      ImprimeRodapeGuiaPadrao(e.Janela());
  };
  guia::ImprimeGuiaLinhas(janela, g);
}
