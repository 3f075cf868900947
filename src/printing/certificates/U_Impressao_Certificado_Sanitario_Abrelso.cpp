#include "printing/certificates/U_Impressao_Certificado_Sanitario_Abrelso.h"

#include "hostwindows/TF_CertificadoInspecao.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosFaixa.h"

namespace {

// The sender the form carries unless the transfer split gives one.
const char* const kRemetenteAbrelso = "FRIGORIFICO ABRELSO LTDA";

// Footer blocks in the order of PosicoesRodape.
const faixa::PosicoesRodape kRodapeComestivel = {
    {37, 30},  {37, 60},  {37, 80}, {37, 103}, {37, 122}, {40, 37},  {40, 106}, {41, 37},
    {41, 110}, {41, 110}, {43, 49}, {43, 110}, {44, 36},  {44, 106}, {44, 106}, {44, 49},
    {45, 106}, {47, 88},  {53, 64}, {53, 101}, {53, 115}, {53, 150}};
const faixa::PosicoesRodape kRodapeNaoComestivel = {
    {36, 30},  {36, 60},  {36, 78}, {36, 100}, {39, 120}, {39, 37},  {39, 106}, {41, 37},
    {41, 106}, {41, 106}, {43, 49}, {43, 106}, {45, 36},  {45, 106}, {45, 106}, {45, 49},
    {47, 110}, {50, 88},  {53, 52}, {53, 86},  {53, 105}, {53, 140}};

// The form's page: 57 lines of 155 columns, eight lines an inch, 20 characters an inch.
void ConfiguraPagina(TF_CertificadoInspecao& w) {
  w.RDprint1.TamanhoQteLinhas = 57;
  w.RDprint1.TamanhoQteColunas = 155;
  w.RDprint1.TamanhoQteLPP = static_cast<mp::TLinhasPorPolegada>(1);
  w.RDprint1.FonteTamanhoPadrao = static_cast<mp::TFonteTamanho>(4);
}

faixa::Rotina Abrelso() {
  faixa::Rotina r;
  r.comestivel = faixa::Medidas(20, 16, 8, 80, 103, 122);
  r.naoComestivel = faixa::Medidas(24, 11, 8, 78, 100, 119);
  r.gravacao.select = "/*PRG# 8165*/";
  r.dataSemEdit = faixa::DataSemEdit::DataEmissaoPrimeiraLinha;
  r.aparaMemo = false;
  r.regras.campoPlacas = "PLACA_VEICULO";
  r.regras.origemEdtSIF = false;
  r.regras.data = faixa::DataRodape::EmissaoSeImprimeDados;
  r.configuraDepois = ConfiguraPagina;
  r.ajustaTextos = [](faixa::Corrida& c) { c.e.remetente = kRemetenteAbrelso; };
  r.posicoes = faixa::PorLeiaute(kRodapeComestivel, kRodapeNaoComestivel);
  return r;
}

}  // namespace

void ImprimeCertificadoSanitarioAbrelso(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  static const faixa::Rotina rotina = Abrelso();
  faixa::Imprime(janela, rotina);
}
