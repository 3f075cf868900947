#include "printing/guides/U_Impressao_Guia_Transito_MarqueloPardimo.h"

#include "printing/common/Composicao.h"
#include "printing/guides/RodapesGuiaGrande.h"

namespace {

faixa::Rotina Pardimo() {
  faixa::Rotina r;
  r.comestivel = faixa::Medidas(17, 12, 8, 85, 106, 130);
  r.naoComestivel = r.comestivel;
  r.dataSemEdit = faixa::DataSemEdit::Hoje;
  r.regras.campoPlacas = "PLACA_VEICULO";
  r.posicoes = guia::RodapeGuiaGrande(guia::GuiaGrande::MarqueloPardimo);
  return r;
}

}  // namespace

void ImprimeGuiaTransitoMarqueloPardimo(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  static const faixa::Rotina rotina = Pardimo();
  faixa::Imprime(janela, rotina);
}
