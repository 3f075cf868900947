#include "printing/guides/U_ImpressaoGuiaTransitoVinteral.h"

#include "db/TQuery.h"
#include "forms/NumEdit.h"
#include "forms/core/FalseWarnings.h"
#include "peripherals/Rotinas.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosGuia.h"
#include "printing/guides/PassosGuiaMedia.h"

using guia::J;

namespace {

// The plant's registration number on the brand line of the form.
const char* const kSIFVinteral = "1892";

// With CheckBox2 ticked the transfer page's edit when it holds any character, else the value.
std::string Transferencia(TF_CertificadoInspecao** j, QLineEdit* J::*edit, const std::string& valor) {
  return (*j)->CheckBox2->isChecked() ? cert::EscolheTextoSimples(j, edit, valor) : valor;
}

// The footer block (lines 24 to 35).
void Rodape(const cert::Execucao& e) {
  TF_CertificadoInspecao** j = e.janela;
  e.Escreve(24, 25, cert::Campo(j, "NOTAS"));
  e.Escreve(24, 52, cert::TextoEdit(j, &J::edSerie));
  e.Escreve(24, 70, guia::TextoPeso(e.somaPeso));
  e.Escreve(24, 90, guia::TextoQuantidade(e.somaQuantidade));
  e.Escreve(24, 110, "Temp.: " + guia::Temperatura(j));
  e.Escreve(27, 31,
            cert::Copia(Transferencia(j, &J::edtPontoEmbarque, cert::Campo(j, "PONTO_EMBARQUE")), 21));
  e.Escreve(27, 90, Transferencia(j, &J::edtRemetente, cert::Campo(j, "REMETENTE")));
  // g++ 12 takes the concatenation for a copy out of bounds (forms/core/FalseWarnings.h).
  KB_FALSE_STRING_BOUNDS_OFF
  e.Escreve(28, 25, Transferencia(j, &J::edtMarca, std::string("VINTERAL - S.I.F.: ") + kSIFVinteral));
  KB_FALSE_STRING_BOUNDS_ON
  e.Escreve(28, 90, e.consignatario);
  e.Escreve(29, 35, Transferencia(j, &J::edtEstabelecimentoOrigem, cert::Campo(j, "ESTABELECIMENTO_ORIGEM")));
  e.Escreve(29, 90, Transferencia(j, &J::edtEmbarcador, cert::Campo(j, "EMBARCADOR")));
  e.Escreve(30, 50, cert::Campo(j, "PLACA_VEICULO"));
  e.Escreve(30, 90, cert::Campo(j, "DESTINO"));
  cert::ImprimeHoraLacre(e, 31, 39);
  e.Escreve(31, 90, cert::Campo(j, "NUMERO_LACRE") + " / S.I.F " + cert::Campo(j, "SIF"));
  e.Escreve(32, 80, e.Janela().edVias->text().toStdString());
  e.Escreve(35, 33, AlinhaDireita(e.Janela().Q_Empresa.FieldByName("CIDADE").AsString(), 30),
            cert::kFonteData);
  cert::ImprimeDataEmissao(e, 35, 88, 99, 126, "YY");
}

}  // namespace

void ImprimeGuiaTransitoVinteral(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  guia::GuiaMedia g;
  g.F = 14;
  g.N = 10;
  g.justifica = false;
  g.inicio = guia::FonteMedia;
  // The billing-date lookup decides: when it gives its row (a billing date or none), the
  // invoice's issue date of the first row; without a row (no company to look up), today.
  g.cabecalho = [](cert::Execucao& e) {
    db::TQuery& q = e.Janela().Q_RelatorioFrig;
    e.consignatario = cert::Campo(e.janela, "CONSIGNATARIO");
    forms::TDateTime faturamento = 0;
    e.dataEmissao = guia::DataFaturamento(q.FieldByName("CODIGO_EMPRESA").AsVariant(), faturamento)
                        ? q.FieldByName("DATA_EMISSAO").AsDateTime()
                        : forms::Date();
  };
  g.rodape = [](cert::Execucao& e, bool) { Rodape(e); };
  guia::ImprimeGuiaMedia(janela, g);
}
