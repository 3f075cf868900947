#pragma once
// The fixed-line footers of the line-style guides: the scheme of ImprimeRodapeGuiaSildoran (with
// the SIF list and the "METODO_C" variants, shared by the Henwarro and SildoranNuvessa footers),
// the scheme of ImprimeRodapeGuiaPadrao (shared by the Kelvora footer) and the shared footer
// ImprimeRodapeGuiaPadrao itself.
#include <string>

#include "printing/common/PassosGuia.h"

namespace guia {

// Lines and columns of the Sildoran scheme (columns relative to the footer's offset).
struct LayoutRodapeFixo {
  int linhaTotais = 23, colNotas = 25, colSerie = 55, colPeso = 71, colQuantidade = 92, colTemperatura = 107;
  int linhaEmbarque = 24, colEmbarque = 31, colRemetente = 95;
  int linhaMarca = 25, colMarca = 28, colConsignatario = 98;
  int linhaOrigem = 26, colOrigem = 39, colRotuloSIF = 45, colListaSIF = 50, colListaSIFOutro = 52,
      colEmbarcador = 97;
  int linhaTransporte = 27, colTransporte = 30, colDestino = 92;
  int linhaLacre = 28, colLacre = 96, linhaHora = 28, colHora = 40;
  int linhaViasC = 29, colViasC = 80, linhaViasOutro = 29, colViasOutro = 75;
  bool viasSempre = true;
  int linhaObservacao = 30, colObservacao = 15;
  int linhaDataC = 32, colCidadeC = 25, colDiaC = 77, colMesC = 95, colAnoC = 126;
  std::string mascaraAnoC = "YYYY";
  int linhaDataOutro = 33, colCidadeOutro = 45, colDiaOutro = 86, colMesOutro = 96;
  int linhaAnoOutro = 34, colAnoOutro = 125;
};

// What a footer of the scheme prints that is not the window's or the current row's.
struct DadosRodapeFixo {
  double peso = 0;
  double quantidade = 0;
  bool diversos = true;          // "DIVERSOS" for an empty edit when ImprimeDiversos is set
  std::string consignatario;     // the consignee default
  bool colunasRemetente = true;  // REMETENTE and EMBARCADOR of the row, else the two below
  std::string remetente;
  std::string embarcador;
  forms::TDateTime data = 0;
};

// One footer of the Sildoran scheme on the run's component at offset e.D (the SIF list on the
// origin's line, ImprimeLinhaSIF, up to the shipper's column).
void ImprimeRodapeFixo(cert::Execucao& e, const LayoutRodapeFixo& layout, const DadosRodapeFixo& dados,
                       bool metodoC);

// A window footer of the Sildoran scheme (Sildoran, Henwarro): under "METODO_C" the window's sums
// are copied to CopiaSomaQuantidade and CopiaSomaPeso; the page sums of the window print.
void ImprimeRodapeJanela(TF_CertificadoInspecao& janela, const LayoutRodapeFixo& layout);

// Lines and columns of the Padrao scheme.
struct LayoutRodapePadrao {
  int linhaTotais = 22, colNotas = 25, colSerie = 49, colPeso = 71, colQuantidade = 92, colTemperatura = 107;
  int linhaEmbarque = 25, colEmbarque = 31, colRemetente = 95;
  int linhaMarca = 26, colMarca = 31, colConsignatario = 95;
  std::string marca;  // a fixed brand word, or empty for MARCA (transfer: edtMarca)
  int linhaOrigem = 28, colOrigem = 31, colEmbarcador = 95;
  int linhaTransporte = 29, colTransporte = 30, colDestino = 95;
  int linhaHoraCampo = 30, colHoraCampo = 40, linhaHora = 31, colHora = 40;
  int linhaLacre = 31, colLacre = 96;
  int linhaVias = 33, colVias = 71;
  int linhaData = 36, colCidade = 48, colDia = 92, colMes = 104, colAno = 134;
};
// One footer of the Padrao scheme with the window's page sums and the current date.
void ImprimeRodapePadraoJanela(TF_CertificadoInspecao& janela, const LayoutRodapePadrao& layout);

}  // namespace guia

// The shared footer of the Sildoran and Henwarro guides.
void ImprimeRodapeGuiaPadrao(TF_CertificadoInspecao& janela);
