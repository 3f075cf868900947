#include "printing/certificates/U_ImpressaoCertificadoSanitarioMarqueloKelvora.h"

#include "printing/common/Composicao.h"
#include "printing/common/PassosFaixa.h"

namespace {

// One footer block for both layouts, in the order of PosicoesRodape.
const faixa::PosicoesRodape kRodape = {{35, 30},  {35, 60},  {35, 80},  {35, 103}, {35, 122}, {37, 37},
                                       {37, 106}, {39, 37},  {39, 106}, {39, 106}, {41, 49},  {41, 106},
                                       {43, 36},  {43, 106}, {43, 106}, {45, 49},  {45, 106}, {47, 99},
                                       {50, 64},  {50, 101}, {50, 115}, {50, 150}};

faixa::Rotina Kelvora() {
  faixa::Rotina r;
  // The edible check still runs (and stops a call without products); both layouts are alike.
  r.comestivel = faixa::Medidas(16, 18, 8, 80, 103, 122);
  r.naoComestivel = r.comestivel;
  r.gravacao = {"/*PRG# 8274*/", "/*PRG# 8274*/"};
  r.dataSemEdit = faixa::DataSemEdit::Hoje;
  r.posicoes = faixa::PorLeiaute(kRodape, kRodape);
  return r;
}

}  // namespace

void ImprimeCertificadoSanitarioMarqueloKelvora(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  static const faixa::Rotina rotina = Kelvora();
  faixa::Imprime(janela, rotina);
}
