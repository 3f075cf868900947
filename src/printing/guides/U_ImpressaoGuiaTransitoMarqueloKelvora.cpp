#include "printing/guides/U_ImpressaoGuiaTransitoMarqueloKelvora.h"

#include "printing/common/Composicao.h"
#include "printing/guides/RodapesGuiaGrande.h"

namespace {

faixa::Rotina Kelvora() {
  faixa::Rotina r;
  r.comestivel = faixa::Medidas(16, 18, 8, 80, 103, 122);
  r.naoComestivel = r.comestivel;
  r.comentarioComestivel = "/*PRG# 8273*/";
  r.gravacao = {"/*PRG# 8273*/", "/*PRG# 8273*/"};
  r.dataSemEdit = faixa::DataSemEdit::Hoje;
  r.posicoes = guia::RodapeGuiaGrande(guia::GuiaGrande::MarqueloKelvora);
  return r;
}

}  // namespace

void ImprimeGuiaTransitoMarqueloKelvora(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  static const faixa::Rotina rotina = Kelvora();
  faixa::Imprime(janela, rotina);
}
