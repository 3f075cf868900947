#include "printing/guides/RodapesGuia.h"

#include "forms/core/SysUtils.h"
#include "peripherals/Rotinas.h"

namespace guia {

namespace {

// The consignee and destination of a window footer: the edit when not empty, else "DIVERSOS"
// when the window says so, else the default.
std::string ConsignatarioOuDiversos(TF_CertificadoInspecao** j, bool diversos, const std::string& padrao) {
  const std::string edit = cert::TextoEdit(j, &J::edit_consignatario);
  if (!edit.empty()) return edit;
  if (diversos && (*j)->ImprimeDiversos) return "DIVERSOS";
  return padrao;
}

std::string DestinoOuDiversos(TF_CertificadoInspecao** j, bool diversos) {
  const std::string edit = cert::TextoEdit(j, &J::edit_destino);
  if (!edit.empty()) return edit;
  if (diversos && (*j)->ImprimeDiversos) return "DIVERSOS";
  return cert::Campo(j, "DESTINO");
}

}  // namespace

void ImprimeRodapeFixo(cert::Execucao& e, const LayoutRodapeFixo& l, const DadosRodapeFixo& d, bool metodoC) {
  TF_CertificadoInspecao** j = e.janela;
  const bool transferencia = e.Janela().CheckBox2->isChecked();
  e.Escreve(l.linhaTotais, l.colNotas, Notas(j));
  e.Escreve(l.linhaTotais, l.colSerie, cert::TextoEdit(j, &J::edSerie));
  e.Escreve(l.linhaTotais, l.colPeso, TextoPeso(d.peso));
  e.Escreve(l.linhaTotais, l.colQuantidade, TextoQuantidade(d.quantidade));
  e.Escreve(l.linhaTotais, l.colTemperatura, Temperatura(j));
  e.Escreve(l.linhaEmbarque, l.colEmbarque,
            Transfere(j, &J::edtPontoEmbarque, cert::Campo(j, "PONTO_EMBARQUE")));
  e.Escreve(l.linhaEmbarque, l.colRemetente,
            Transfere(j, &J::edtRemetente, d.colunasRemetente ? cert::Campo(j, "REMETENTE") : d.remetente));
  e.Escreve(l.linhaMarca, l.colMarca, Transfere(j, &J::edtMarca, cert::Campo(j, "MARCA")));
  e.Escreve(l.linhaMarca, l.colConsignatario, ConsignatarioOuDiversos(j, d.diversos, d.consignatario));
  LinhaSIF sif;
  sif.linha = l.linhaOrigem;
  if (transferencia || !metodoC) {
    sif.colunaTexto = l.colOrigem;
    sif.texto = Origem(j);
  }
  sif.colunaRotulo = metodoC ? l.colRotuloSIF : 0;
  sif.colunaLista = metodoC ? l.colListaSIF : l.colListaSIFOutro;
  sif.separador = metodoC ? " " : ",";
  sif.limite = l.colEmbarcador;
  ImprimeLinhaSIF(e, sif);
  e.Escreve(
      l.linhaOrigem, l.colEmbarcador,
      Transfere(j, &J::edtEmbarcador, d.colunasRemetente ? cert::Campo(j, "EMBARCADOR") : d.embarcador));
  e.Escreve(l.linhaTransporte, l.colTransporte, cert::Campo(j, "MEIO_TRANSPORTE"));
  e.Escreve(l.linhaTransporte, l.colDestino, DestinoOuDiversos(j, d.diversos));
  e.Escreve(l.linhaLacre, l.colLacre, cert::Campo(j, "NUMERO_LACRE"));
  cert::ImprimeHoraLacre(e, l.linhaHora, l.colHora);
  const int linhaVias = metodoC ? l.linhaViasC : l.linhaViasOutro;
  const int colVias = metodoC ? l.colViasC : l.colViasOutro;
  if (l.viasSempre)
    ImprimeViasSempre(e, linhaVias, colVias);
  else
    cert::ImprimeVias(e, linhaVias, colVias);
  if (metodoC) {
    ObservacaoPedido(e, l.linhaObservacao, l.colObservacao);
    e.Escreve(l.linhaDataC, l.colCidadeC, Cidade(j), cert::kFonteData);
    cert::ImprimeData(e, d.data, l.linhaDataC, l.colDiaC, l.colMesC, l.colAnoC, l.mascaraAnoC);
  } else {
    e.Escreve(l.linhaDataOutro, l.colCidadeOutro, Cidade(j), cert::kFonteData);
    e.Escreve(l.linhaDataOutro, l.colDiaOutro, forms::FormatDateTime("DD", d.data), cert::kFonteData);
    e.Escreve(l.linhaDataOutro, l.colMesOutro, NomeMes(static_cast<uint8_t>(DecodificaDataHora(d.data).Mes)),
              cert::kFonteData);
    e.Escreve(l.linhaAnoOutro, l.colAnoOutro, forms::FormatDateTime("YYYY", d.data), cert::kFonteData);
  }
}

void ImprimeRodapeJanela(TF_CertificadoInspecao& janela, const LayoutRodapeFixo& layout) {
  TF_CertificadoInspecao* variavel = &janela;
  cert::Execucao e(&variavel);
  e.D = janela.DeslocamentoColuna;
  const bool metodoC = MetodoC();
  if (metodoC) {
    janela.CopiaSomaQuantidade = janela.SomaQuantidade;
    janela.CopiaSomaPeso = janela.SomaPeso;
  }
  DadosRodapeFixo d;
  // The sums of the page being closed, whatever the method (the copies are the method's).
  d.peso = janela.SomaPeso;
  d.quantidade = janela.SomaQuantidade;
  d.consignatario = janela.ConsignatarioAnterior;
  d.data = forms::Date();
  ImprimeRodapeFixo(e, layout, d, metodoC);
}

void ImprimeRodapePadraoJanela(TF_CertificadoInspecao& janela, const LayoutRodapePadrao& l) {
  TF_CertificadoInspecao* variavel = &janela;
  TF_CertificadoInspecao** j = &variavel;
  cert::Execucao e(j);
  e.D = janela.DeslocamentoColuna;
  e.Escreve(l.linhaTotais, l.colNotas, Notas(j));
  e.Escreve(l.linhaTotais, l.colSerie, cert::TextoEdit(j, &J::edSerie));
  e.Escreve(l.linhaTotais, l.colPeso, TextoPeso(janela.SomaPeso));
  e.Escreve(l.linhaTotais, l.colQuantidade, TextoQuantidade(janela.SomaQuantidade));
  e.Escreve(l.linhaTotais, l.colTemperatura, Temperatura(j));
  e.Escreve(l.linhaEmbarque, l.colEmbarque, cert::Campo(j, "PONTO_EMBARQUE"));
  e.Escreve(l.linhaEmbarque, l.colRemetente, cert::Campo(j, "REMETENTE"));
  e.Escreve(l.linhaMarca, l.colMarca,
            l.marca.empty() ? Transfere(j, &J::edtMarca, cert::Campo(j, "MARCA")) : l.marca);
  e.Escreve(l.linhaMarca, l.colConsignatario, ConsignatarioOuDiversos(j, true, janela.ConsignatarioAnterior));
  const std::string origem = cert::Campo(j, "ESTABELECIMENTO_ORIGEM");
  e.Escreve(l.linhaOrigem, l.colOrigem,
            !origem.empty() ? origem : l.marca + " - S.I.F " + cert::Campo(j, "SIF"));
  e.Escreve(l.linhaOrigem, l.colEmbarcador, cert::Campo(j, "EMBARCADOR"));
  e.Escreve(l.linhaTransporte, l.colTransporte, cert::Campo(j, "MEIO_TRANSPORTE"));
  e.Escreve(l.linhaTransporte, l.colDestino, DestinoOuDiversos(j, true));
  // Where the form puts both at one place (Kelvora), the seal time typed in the window stands alone:
  // over HORA_LACRE the two times read as neither.
  const bool mesmaPosicao = l.linhaHoraCampo == l.linhaHora && l.colHoraCampo == l.colHora;
  if (!mesmaPosicao || janela.VizuviDateTimeEdit3->Time() == 0)
    e.Escreve(l.linhaHoraCampo, l.colHoraCampo, cert::Campo(j, "HORA_LACRE"));
  cert::ImprimeHoraLacre(e, l.linhaHora, l.colHora);
  e.Escreve(l.linhaLacre, l.colLacre, cert::Campo(j, "NUMERO_LACRE") + " / S.I.F " + cert::Campo(j, "SIF"));
  ImprimeViasSempre(e, l.linhaVias, l.colVias);
  const forms::TDateTime hoje = forms::Date();
  e.Escreve(l.linhaData, l.colCidade, Cidade(j), cert::kFonteData);
  cert::ImprimeData(e, hoje, l.linhaData, l.colDia, l.colMes, l.colAno, "YY");
}

}  // namespace guia

void ImprimeRodapeGuiaPadrao(TF_CertificadoInspecao& janela) {
  guia::LayoutRodapePadrao layout;
  // The brand word of the shared form, for every guide that prints it.
  layout.marca = "HENWARRO";
  guia::ImprimeRodapePadraoJanela(janela, layout);
}
