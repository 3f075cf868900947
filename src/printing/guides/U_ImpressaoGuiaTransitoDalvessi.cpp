#include "printing/guides/U_ImpressaoGuiaTransitoDalvessi.h"

#include "db/TQuery.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosGuia.h"
#include "printing/guides/PassosGuiaMedia.h"

using guia::J;

namespace {

// The plant's registration number on the form's origin line.
const char* const kSIFDalvessi = "4267";
constexpr uint16_t kFonteMeio = 128;

// The footer block (lines 39 to 54); consignee and destination follow ImprimeDiversos as
// AtualizaConsignatarioDestino left it.
void Rodape(const cert::Execucao& e) {
  TF_CertificadoInspecao** j = e.janela;
  const bool diversos = e.Janela().ImprimeDiversos;
  e.Escreve(39, 19, cert::Campo(j, "NOTAS"));
  e.Escreve(39, 56, cert::TextoEdit(j, &J::edSerie));
  e.Escreve(39, 73, guia::TextoPeso(e.somaPeso));
  e.Escreve(39, 95, guia::TextoQuantidade(e.somaQuantidade, ",0.00", 10));
  e.Escreve(42, 23, cert::Campo(j, "PONTO_EMBARQUE"), kFonteMeio);
  e.Escreve(42, 84, e.remetente, kFonteMeio);
  e.Escreve(44, 23, "DALVESSI", kFonteMeio);
  e.Escreve(44, 88, diversos ? "DIVERSOS" : e.consignatario, kFonteMeio);
  e.Escreve(46, 33, std::string("S.I.F.: ") + kSIFDalvessi, kFonteMeio);
  e.Escreve(46, 88, e.embarcador, kFonteMeio);
  e.Escreve(48, 26, cert::Campo(j, "MEIO_TRANSPORTE"), kFonteMeio);
  e.Escreve(48, 84, diversos ? "DIVERSOS" : cert::Campo(j, "DESTINO"), kFonteMeio);
  cert::ImprimeHoraLacre(e, 50, 23, kFonteMeio);
  const std::string lacre = cert::Campo(j, "NUMERO_LACRE");
  if (!lacre.empty()) e.Escreve(50, 84, lacre + " / S.I.F " + cert::Campo(j, "SIF"), kFonteMeio);
  guia::ImprimeViasSempre(e, 51, 71);
  e.Escreve(54, 66, cert::Copia(cert::Campo(j, "CIDADE"), 20));
  cert::ImprimeDataEmissao(e, 54, 97, 107, 127, "YYYY", cert::kFonte);
}

}  // namespace

void ImprimeGuiaTransitoDalvessi(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  // The next print decides the several-consignees question afresh, however this one ends.
  guia::LimpaDiversos diversos(janela);
  guia::GuiaMedia g;
  g.F = 19;
  g.N = 19;
  g.colunaDescricao = 4;
  g.colunaPeso = 73;
  g.colunaQuantidade = 95;
  g.colunaNatureza = 115;
  g.campoQuantidade = "NUMERO_VOLUMES";
  g.campoNatureza = "EMBALAGEM";
  g.larguraEstrelas = 78;
  g.colunaEstrelas = 2;
  g.colunaRotulo = 4;
  g.colunaLinha = 8;
  g.larguraLinha = 74;
  g.aparaMemo = false;
  g.inicio = [](cert::Execucao& e) {
    mp::TRDprint& job = e.Impressora();
    job.FonteTamanhoPadrao = mp::TFonteTamanho::S17cpp;
    job.TamanhoQteLPP = mp::TLinhasPorPolegada::Oito;
    job.TamanhoQteLinhas = 68;
  };
  g.cabecalho = [](cert::Execucao& e) {
    TF_CertificadoInspecao** j = e.janela;
    e.consignatario = cert::EscolheTextoAparado(j, &J::edit_consignatario, "CONSIGNATARIO");
    e.remetente = cert::EscolheTextoAparado(j, &J::edit_remetente, "REMETENTE");
    e.embarcador = cert::EscolheTextoAparado(j, &J::edit_embarcador, "EMBARCADOR");
    const forms::TDateTime data = e.Janela().edit_data_emissao->Date();
    forms::TDateTime faturamento = 0;
    if (data > 0)
      e.dataEmissao = data;
    else if (guia::DataFaturamento(e.Janela().Q_RelatorioFrig.FieldByName("CODIGO_EMPRESA").AsVariant(),
                                   faturamento) &&
             faturamento > 0)
      e.dataEmissao = faturamento;
    else
      e.dataEmissao = forms::Date();
  };
  g.rodape = [](cert::Execucao& e, bool) { Rodape(e); };
  guia::ImprimeGuiaMedia(janela, g);
}
