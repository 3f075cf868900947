#include "printing/guides/U_ImpressaoGuiaTransitoTessaronPara.h"

#include "db/TQuery.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosGuia.h"
#include "printing/guides/PassosGuiaMedia.h"

using guia::J;

namespace {

// The footer block (lines 30 to 40); the invoice and the series stand further left in the footer
// placed at a page break among the memo's lines.
void Rodape(const cert::Execucao& e, bool entreObservacoes) {
  TF_CertificadoInspecao** j = e.janela;
  const std::string sif = cert::Campo(j, "SIF_EMPRESA");
  const bool ck = e.Janela().CheckBox2->isChecked();
  e.Escreve(30, entreObservacoes ? 27 : 23, cert::Campo(j, "NOTAS"));
  e.Escreve(30, entreObservacoes ? 50 : 53, cert::TextoEdit(j, &J::edSerie));
  e.Escreve(30, 108, "Temp.: " + guia::Temperatura(j));
  e.Escreve(30, 66, guia::TextoPeso(e.somaPeso));
  e.Escreve(30, 85, guia::TextoQuantidade(e.somaQuantidade, ",0.00", 10));
  e.Escreve(32, 88, ck ? cert::TextoEdit(j, &J::edtRemetente) : sif + " - " + e.remetente);
  e.Escreve(33, 88, e.consignatario);
  e.Escreve(34, 90, ck ? cert::TextoEdit(j, &J::edtEmbarcador) : sif + " - " + e.embarcador);
  e.Escreve(35, 50, cert::Campo(j, "PLACA_VEICULO"));
  e.Escreve(35, 88, cert::Campo(j, "DESTINO"));
  cert::ImprimeHoraLacre(e, 36, 35);
  e.Escreve(36, 88, cert::Campo(j, "NUMERO_LACRE") + " / S.I.F " + cert::Campo(j, "SIF"));
  cert::ImprimeDataEmissao(e, 40, 75, 98, 125, "YYYY");
}

}  // namespace

void ImprimeGuiaTransitoTessaronPara(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  guia::GuiaMedia g;
  g.F = 15;
  g.N = 14;
  g.colunaDescricao = 4;
  g.colunaPeso = 66;
  g.colunaQuantidade = 85;
  g.colunaNatureza = 108;
  g.colunaEstrelas = 4;
  g.colunaRotulo = 4;
  g.flagsRotulo = cert::kFonteData;
  g.colunaLinha = 10;
  g.flagsLinha = cert::kFonteData;
  g.inicio = guia::FonteMedia;
  g.cabecalho = guia::CabecalhoTessaron;
  g.rodape = Rodape;
  guia::ImprimeGuiaMedia(janela, g);
}
