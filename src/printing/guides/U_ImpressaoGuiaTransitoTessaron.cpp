#include "printing/guides/U_ImpressaoGuiaTransitoTessaron.h"

#include "db/TQuery.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosGuia.h"
#include "printing/guides/PassosGuiaMedia.h"

using guia::J;

namespace {

// The footer block (lines 25 to 35).
void Rodape(const cert::Execucao& e) {
  TF_CertificadoInspecao** j = e.janela;
  const std::string sif = cert::Campo(j, "SIF_EMPRESA");
  e.Escreve(25, 22, cert::Campo(j, "NOTAS"));
  e.Escreve(25, 52, cert::TextoEdit(j, &J::edSerie));
  e.Escreve(25, 70, guia::TextoPeso(e.somaPeso));
  e.Escreve(25, 90, guia::TextoQuantidade(e.somaQuantidade));
  e.Escreve(25, 110, "Temp.: " + guia::Temperatura(j));
  e.Escreve(27, 90, guia::Transfere(j, &J::edtRemetente, sif + " - " + e.remetente));
  e.Escreve(28, 25, guia::Transfere(j, &J::edtMarca, cert::Campo(j, "NOME_FANTASIA") + " - S.I.F.: " + sif));
  e.Escreve(28, 90, e.consignatario);
  e.Escreve(29, 35,
            guia::Transfere(j, &J::edtEstabelecimentoOrigem, cert::Campo(j, "ESTABELECIMENTO_ORIGEM")));
  e.Escreve(29, 90, guia::Transfere(j, &J::edtEmbarcador, sif + " - " + e.embarcador));
  e.Escreve(30, 50, cert::Campo(j, "PLACA_VEICULO"));
  e.Escreve(30, 90, cert::Campo(j, "DESTINO"));
  cert::ImprimeHoraLacre(e, 31, 35);
  e.Escreve(31, 90, cert::Campo(j, "NUMERO_LACRE") + " / S.I.F " + cert::Campo(j, "SIF"));
  e.Escreve(35, 54,
            cert::Copia(guia::Transfere(j, &J::edtPontoEmbarque, cert::Campo(j, "PONTO_EMBARQUE")), 21),
            cert::kFonteData);
  cert::ImprimeDataEmissao(e, 35, 91, 103, 132, "YY");
}

}  // namespace

void ImprimeGuiaTransitoTessaron(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  guia::GuiaMedia g;
  g.inicio = guia::FonteMedia;
  g.cabecalho = guia::CabecalhoTessaron;
  g.rodape = [](cert::Execucao& e, bool) { Rodape(e); };
  guia::ImprimeGuiaMedia(janela, g);
}
