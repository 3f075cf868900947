#include "printing/certificates/U_Impressao_Certificado_Sanitario_Marquelo.h"

#include "printing/common/Composicao.h"
#include "printing/common/PassosFaixa.h"

namespace {

// Footer blocks, in the order placed: notes, series, weight and quantity sums, degrees;
// embarkation, sender; brand, consignee (edit, other); origin, shipper; vehicle, destination (edit,
// other); seal time, seal number; copies; city, day, month, year.
const faixa::PosicoesRodape kRodapeComestivel = {
    {35, 30},  {35, 60},  {35, 80}, {35, 103}, {35, 122}, {37, 37},  {37, 106}, {39, 37},
    {39, 106}, {39, 106}, {41, 49}, {41, 106}, {43, 36},  {43, 106}, {43, 106}, {45, 49},
    {45, 106}, {47, 99},  {50, 64}, {50, 101}, {50, 115}, {50, 150}};
const faixa::PosicoesRodape kRodapeNaoComestivel = {
    {34, 30},  {34, 60},  {34, 78}, {34, 100}, {34, 120}, {36, 37},  {36, 106}, {38, 37},
    {38, 106}, {38, 106}, {40, 49}, {40, 106}, {42, 36},  {42, 106}, {42, 106}, {45, 49},
    {45, 106}, {47, 95},  {49, 62}, {49, 101}, {49, 115}, {49, 150}};

faixa::Rotina Marquelo() {
  faixa::Rotina r;
  r.comestivel = faixa::Medidas(16, 18, 8, 80, 103, 122);
  r.naoComestivel = faixa::Medidas(19, 14, 8, 78, 100, 119);
  r.gravacao.select = "/*PRG# 6111*/";
  r.dataSemEdit = faixa::DataSemEdit::DataEmissaoPrimeiraLinha;
  r.posicoes = faixa::PorLeiaute(kRodapeComestivel, kRodapeNaoComestivel);
  return r;
}

}  // namespace

void ImprimeCertificadoSanitarioMarquelo(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  static const faixa::Rotina rotina = Marquelo();
  faixa::Imprime(janela, rotina);
}
