#include "printing/certificates/U_Impressao_Certificado_Sanitario_Corvasto.h"

#include "hostwindows/TF_CertificadoInspecao.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosFaixa.h"

namespace {

// The other layout prints these shippers for the companies 2 and 6, whatever is typed.
constexpr int kEmpresaVespirano = 2;
constexpr int kEmpresaMirtalva = 6;
const char* const kEmbarcadorVespirano = "FRIGORIFICO VESPIRANO S/A";
const char* const kEmbarcadorMirtalva = "IND. COM. ALIM. MIRTALVA LTDA";

// Footer blocks in the order of PosicoesRodape; columns before the offset of 4.
const faixa::PosicoesRodape kRodapeComestivel = {
    {35, 30},  {35, 60},  {35, 80}, {35, 103}, {35, 122}, {37, 37},  {37, 106}, {39, 37},
    {39, 106}, {39, 106}, {41, 49}, {41, 106}, {43, 36},  {43, 106}, {43, 106}, {45, 49},
    {45, 106}, {47, 99},  {49, 53}, {49, 92},  {49, 108}, {49, 142}};
const faixa::PosicoesRodape kRodapeOutro = {{34, 30},  {34, 60},  {34, 78},  {34, 100}, {34, 120}, {36, 37},
                                            {36, 106}, {38, 37},  {38, 106}, {38, 106}, {40, 49},  {40, 106},
                                            {42, 36},  {42, 106}, {42, 106}, {45, 49},  {45, 106}, {47, 95},
                                            {49, 62},  {49, 101}, {49, 115}, {49, 150}};

void EmbarcadorFixo(faixa::Corrida& c) {
  if (c.leiaute == faixa::Leiaute::Comestivel) return;
  const int64_t empresa = c.e.Janela().Q_RelatorioFrig.FieldByName("CODIGO_EMPRESA").AsInteger();
  if (empresa == kEmpresaVespirano)
    c.e.embarcador = kEmbarcadorVespirano;
  else if (empresa == kEmpresaMirtalva)
    c.e.embarcador = kEmbarcadorMirtalva;
}

faixa::Rotina Corvasto() {
  faixa::Rotina r;
  r.comestivel = faixa::Medidas(18, 16, 8, 80, 103, 122);
  r.naoComestivel = faixa::Medidas(18, 14, 8, 78, 100, 119);
  r.D = 4;
  r.gravacao.select = "/*PRG# 8159*/";
  r.dataSemEdit = faixa::DataSemEdit::DataEmissaoPrimeiraLinha;
  r.aparaMemo = false;
  r.regras.data = faixa::DataRodape::EmissaoSeImprimeDados;
  r.ajustaTextos = EmbarcadorFixo;
  r.posicoes = faixa::PorLeiaute(kRodapeComestivel, kRodapeOutro);
  return r;
}

}  // namespace

void ImprimeCertificadoSanitarioCorvasto(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  static const faixa::Rotina rotina = Corvasto();
  faixa::Imprime(janela, rotina);
}
