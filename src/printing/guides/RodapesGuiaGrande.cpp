#include "printing/guides/RodapesGuiaGrande.h"

#include "hostwindows/TF_CertificadoInspecao.h"

namespace guia {

namespace {

using faixa::Leiaute;
using faixa::PosicoesRodape;
using faixa::TipoRodape;

// In the order of PosicoesRodape: notes, series, weight, quantity, temperature; embarkation,
// sender; brand, consignee (edit, other); origin, shipper; vehicle, destination (edit, other);
// seal time, seal number; copies; city, day, month, year.
const PosicoesRodape kMarqueloNaoComestivel = {
    {35, 30},  {35, 60},  {35, 80}, {35, 103}, {35, 122}, {37, 37},  {37, 107}, {39, 37},
    {39, 107}, {39, 107}, {42, 49}, {42, 107}, {44, 36},  {44, 107}, {44, 107}, {46, 49},
    {46, 107}, {48, 104}, {50, 64}, {50, 101}, {50, 115}, {50, 150}};
const PosicoesRodape kMarqueloComestivel = {{36, 30},  {36, 60},  {36, 80},  {36, 103}, {36, 122}, {38, 37},
                                            {38, 107}, {40, 37},  {40, 107}, {40, 107}, {42, 49},  {42, 107},
                                            {44, 37},  {44, 107}, {44, 107}, {47, 49},  {47, 107}, {49, 104},
                                            {51, 64},  {51, 101}, {51, 115}, {51, 150}};
const PosicoesRodape kPardimo = {{29, 30},  {29, 60},  {29, 85},  {29, 106}, {29, 132}, {33, 37},
                                 {33, 107}, {35, 37},  {35, 107}, {35, 107}, {37, 40},  {37, 107},
                                 {39, 34},  {39, 107}, {39, 107}, {41, 49},  {41, 107}, {43, 85},
                                 {47, 64},  {47, 101}, {47, 117}, {47, 150}};
const PosicoesRodape kKelvora = {{35, 30},  {35, 60},  {35, 80},  {35, 103}, {35, 122}, {37, 37},
                                 {37, 106}, {39, 37},  {39, 106}, {39, 106}, {41, 49},  {41, 106},
                                 {43, 36},  {43, 106}, {43, 106}, {45, 49},  {45, 106}, {47, 99},
                                 {50, 64},  {50, 101}, {50, 115}, {50, 150}};

}  // namespace

PosicoesRodape PosicoesRodapeGuiaGrande(GuiaGrande membro, Leiaute leiaute, TipoRodape tipo,
                                        bool imprimeDados) {
  const bool comestivel = leiaute == Leiaute::Comestivel;
  PosicoesRodape p;
  switch (membro) {
    case GuiaGrande::Marquelo:
      p = comestivel ? kMarqueloComestivel : kMarqueloNaoComestivel;
      break;
    case GuiaGrande::MarqueloPardimo:
      p = kPardimo;
      // The vehicle stands at column 37 in the inedible page and closing footers.
      if (!comestivel && tipo != TipoRodape::Continuacao) p.veiculo.coluna = 37;
      break;
    case GuiaGrande::MarqueloKelvora:
      p = kKelvora;
      if (comestivel && tipo == TipoRodape::Continuacao)
        for (faixa::Pos* d : {&p.cidade, &p.dia, &p.mes, &p.ano}) d->linha = 51;
      break;
  }
  if (comestivel && tipo == TipoRodape::Final && imprimeDados) p.ano.coluna = 148;
  return p;
}

std::function<PosicoesRodape(const faixa::Corrida&, TipoRodape)> RodapeGuiaGrande(GuiaGrande membro) {
  return [membro](const faixa::Corrida& c, TipoRodape tipo) {
    const bool imprimeDados =
        c.e.Janela().Q_Verifica_Imprime_Dados.FieldByName("IMPRIME_DADOS_CERTIFICADO").AsFloat() == 1;
    return PosicoesRodapeGuiaGrande(membro, c.leiaute, tipo, imprimeDados);
  };
}

}  // namespace guia
