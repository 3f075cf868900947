#include "printing/guides/U_Impressao_Guia_Transito_SildoranNuvessa.h"

#include "forms/core/SysUtils.h"
#include "printing/common/Composicao.h"
#include "printing/guides/RodapesGuia.h"

void ImprimeRodapeGuiaSildoranNuvessa(cert::Execucao& e) {
  const bool metodoC = guia::MetodoC();
  if (metodoC) {
    e.somaQuantidade = e.Janela().SomaQuantidade;
    e.somaPeso = e.Janela().SomaPeso;
  }
  guia::LayoutRodapeFixo l;
  l.linhaTotais = 24;
  l.colNotas = 20;
  l.colSerie = 50;
  l.colPeso = 68;
  l.colQuantidade = 91;
  l.colTemperatura = 107;
  l.linhaEmbarque = 26;
  l.colEmbarque = 21;
  l.colRemetente = 84;
  l.linhaMarca = 27;
  l.colMarca = 20;
  l.colConsignatario = 85;
  l.linhaOrigem = 28;
  l.colOrigem = 22;
  l.colRotuloSIF = 28;
  l.colListaSIF = 33;
  l.colListaSIFOutro = 47;
  l.colEmbarcador = 84;
  l.linhaTransporte = 29;
  l.colTransporte = 20;
  l.colDestino = 79;
  l.linhaLacre = 30;
  l.colLacre = 83;
  l.linhaHora = 30;
  l.colHora = 31;
  l.linhaViasC = 31;
  l.colViasC = 55;
  l.linhaViasOutro = 31;
  l.colViasOutro = 59;
  l.viasSempre = false;
  l.linhaObservacao = 32;
  l.colObservacao = 10;
  l.linhaDataC = 34;
  l.colCidadeC = 20;
  l.colDiaC = 70;
  l.colMesC = 90;
  l.colAnoC = 115;
  l.mascaraAnoC = "YY";
  l.linhaDataOutro = 35;
  l.colCidadeOutro = 40;
  l.colDiaOutro = 81;
  l.colMesOutro = 91;
  l.linhaAnoOutro = 36;
  l.colAnoOutro = 120;
  guia::DadosRodapeFixo d;
  d.peso = e.somaPeso;
  d.quantidade = e.somaQuantidade;
  d.diversos = false;
  d.consignatario = e.consignatario;
  d.colunasRemetente = false;
  d.remetente = e.remetente;
  d.embarcador = e.embarcador;
  d.data = e.dataEmissao;
  guia::ImprimeRodapeFixo(e, l, d, metodoC);
}

void ImprimeGuiaTransitoSildoranNuvessa(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  guia::GuiaLinhas g;
  g.F = 11;
  g.N = 12;
  g.item.colunaDescricao = 2;
  g.item.colunaPeso = 68;
  g.item.colunaQuantidade = 92;
  g.item.colunaNatureza = 108;
  g.cabecalho = guia::Cabecalho::Completo;
  g.larguraEstrelas = 76;
  g.colunaEstrelas = 2;
  g.colunaObservacao = 6;
  g.rodape = ImprimeRodapeGuiaSildoranNuvessa;
  guia::ImprimeGuiaLinhas(janela, g);
}
