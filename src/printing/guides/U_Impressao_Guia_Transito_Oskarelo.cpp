#include "printing/guides/U_Impressao_Guia_Transito_Oskarelo.h"

#include "hostwindows/TF_CertificadoInspecao.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosFaixa.h"

namespace {

// The guide's own footer, the same on every page, in the order of PosicoesRodape.
const faixa::PosicoesRodape kRodape = {{33, 18}, {33, 41}, {33, 68}, {33, 86}, {33, 115}, {36, 22},
                                       {36, 83}, {38, 22}, {38, 83}, {38, 83}, {40, 32},  {40, 83},
                                       {42, 25}, {42, 83}, {42, 83}, {44, 42}, {44, 83},  {46, 81},
                                       {49, 33}, {49, 73}, {49, 83}, {49, 123}};

// The form's page: 48 lines of 136 columns, eight lines an inch, 17 characters an inch.
void ConfiguraPagina(TF_CertificadoInspecao& w) {
  w.RDprint1.TamanhoQteLPP = static_cast<mp::TLinhasPorPolegada>(1);
  w.RDprint1.TamanhoQteLinhas = 48;
  w.RDprint1.TamanhoQteColunas = 136;
  w.RDprint1.FonteTamanhoPadrao = static_cast<mp::TFonteTamanho>(3);
}

faixa::Rotina Oskarelo() {
  faixa::Rotina r;
  // One layout serves every order: the edible check only stops a call without products.
  r.comestivel = faixa::Medidas(17, 14, 1, 68, 86, 108);
  r.naoComestivel = r.comestivel;
  r.dataSemEdit = faixa::DataSemEdit::DataEmissaoPrimeiraLinha;
  r.larguraFatia = 131;
  r.colunaFatia = 1;
  r.regras.leImprimeDados = false;
  r.configuraAntes = ConfiguraPagina;
  r.posicoes = faixa::PorLeiaute(kRodape, kRodape);
  return r;
}

}  // namespace

void ImprimeGuiaTransitoOskarelo(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  static const faixa::Rotina rotina = Oskarelo();
  faixa::Imprime(janela, rotina);
}
