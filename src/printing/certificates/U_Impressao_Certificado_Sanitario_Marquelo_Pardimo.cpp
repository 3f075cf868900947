#include "printing/certificates/U_Impressao_Certificado_Sanitario_Marquelo_Pardimo.h"

#include "printing/common/Composicao.h"
#include "printing/common/PassosFaixa.h"

namespace {

// Footer blocks in the order of PosicoesRodape; the layouts differ in the city's column only.
const faixa::PosicoesRodape kRodapeComestivel = {
    {29, 30},  {29, 60},  {29, 85}, {29, 106}, {29, 132}, {33, 37},  {33, 106}, {35, 37},
    {35, 106}, {35, 106}, {37, 40}, {37, 106}, {39, 34},  {39, 106}, {39, 106}, {41, 49},
    {41, 106}, {43, 85},  {47, 64}, {47, 101}, {47, 117}, {47, 150}};
const faixa::PosicoesRodape kRodapeNaoComestivel = {
    {29, 30},  {29, 60},  {29, 85}, {29, 106}, {29, 132}, {33, 37},  {33, 106}, {35, 37},
    {35, 106}, {35, 106}, {37, 40}, {37, 106}, {39, 34},  {39, 106}, {39, 106}, {41, 49},
    {41, 106}, {43, 85},  {47, 62}, {47, 101}, {47, 117}, {47, 150}};

faixa::Rotina Pardimo() {
  faixa::Rotina r;
  r.comestivel = faixa::Medidas(17, 12, 8, 85, 106, 130);
  r.naoComestivel = r.comestivel;
  r.gravacao.select = "/*PRG# 6111*/";
  r.dataSemEdit = faixa::DataSemEdit::Hoje;
  r.regras.campoPlacas = "PLACA_VEICULO";
  r.posicoes = faixa::PorLeiaute(kRodapeComestivel, kRodapeNaoComestivel);
  return r;
}

}  // namespace

void ImprimeCertificadoSanitarioMarqueloPardimo(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  static const faixa::Rotina rotina = Pardimo();
  faixa::Imprime(janela, rotina);
}
