#include "printing/certificates/U_Impressao_Certificado_Sanitario_Marquelo_Lontrevo.h"

#include "printing/common/Composicao.h"
#include "printing/common/PassosFaixa.h"

namespace {

using faixa::PosicoesRodape;
using faixa::TipoRodape;

// Footer blocks at the page breaks of the row loop, in the order of PosicoesRodape.
const PosicoesRodape kRodapeComestivel = {{38, 30},  {38, 60},  {38, 77},  {38, 100}, {38, 132}, {40, 37},
                                          {40, 110}, {42, 37},  {42, 112}, {42, 112}, {44, 40},  {44, 112},
                                          {46, 34},  {46, 112}, {46, 112}, {48, 49},  {48, 112}, {50, 90},
                                          {53, 64},  {53, 101}, {53, 117}, {53, 150}};
const PosicoesRodape kRodapeNaoComestivel = {{38, 30},  {38, 60},  {38, 77},  {38, 100}, {38, 130}, {40, 37},
                                             {40, 110}, {42, 37},  {42, 112}, {42, 112}, {44, 40},  {44, 112},
                                             {46, 34},  {46, 112}, {46, 112}, {48, 49},  {48, 115}, {50, 90},
                                             {53, 62},  {53, 101}, {53, 117}, {53, 150}};

// The form's blocks differ by where they stand: the edible final block moves "DIVERSOS" or DESTINO
// and the seal number to column 115; the inedible final block moves "DIVERSOS" or the document
// consignee to 115 and, like the inedible closing-loop break, the seal number to 112.
PosicoesRodape Posicoes(const faixa::Corrida& c, TipoRodape tipo) {
  if (c.leiaute == faixa::Leiaute::Comestivel) {
    PosicoesRodape p = kRodapeComestivel;
    if (tipo == TipoRodape::Final) {
      p.destino.coluna = 115;
      p.lacre.coluna = 115;
    }
    return p;
  }
  PosicoesRodape p = kRodapeNaoComestivel;
  if (tipo != TipoRodape::Pagina) p.lacre.coluna = 112;
  if (tipo == TipoRodape::Final) p.consignatario.coluna = 115;
  return p;
}

faixa::Rotina Lontrevo() {
  faixa::Rotina r;
  r.comestivel = faixa::Medidas(20, 16, 8, 77, 100, 130);
  r.naoComestivel = r.comestivel;
  r.gravacao.select = "/*PRG# 6111*/";
  r.dataSemEdit = faixa::DataSemEdit::Hoje;
  r.regras.corteConsignatario = 36;
  r.regras.horaLacreZero = "XXXXXX";
  r.regras.mascaraAno = "YY";
  r.posicoes = Posicoes;
  return r;
}

}  // namespace

void ImprimeCertificadoSanitarioMarqueloLontrevo(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  static const faixa::Rotina rotina = Lontrevo();
  faixa::Imprime(janela, rotina);
}
