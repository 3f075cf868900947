#include "printing/guides/U_Impressao_Guia_Transito_Marquelo.h"

#include "printing/common/Composicao.h"
#include "printing/guides/RodapesGuiaGrande.h"

namespace {

faixa::Rotina Marquelo() {
  faixa::Rotina r;
  r.comestivel = faixa::Medidas(17, 18, 8, 80, 103, 122);
  r.naoComestivel = faixa::Medidas(17, 17, 8, 80, 103, 122);
  r.dataSemEdit = faixa::DataSemEdit::Hoje;
  r.posicoes = guia::RodapeGuiaGrande(guia::GuiaGrande::Marquelo);
  return r;
}

}  // namespace

void ImprimeGuiaTransitoMarquelo(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  static const faixa::Rotina rotina = Marquelo();
  faixa::Imprime(janela, rotina);
}
