#include "printing/certificates/U_ImpressaoCertificadoSanitarioUlmaritaAlimentos.h"

#include "peripherals/Rotinas.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosCertificado.h"

namespace {

// The consignee printed on the form: its first 34 characters.
constexpr int kCorteConsignatario = 34;

using J = TF_CertificadoInspecao;

// The footer block of a page, called with the routine's line R = 23; it leaves L at R + 2, where
// "CONTINUA..." goes after a page break.
void ImprimeRodapeCertificadoUlmaritaAlimentos(cert::Execucao& e) {
  const int R = e.L;
  J& w = e.Janela();
  const bool transferencia = w.CheckBox2->isChecked();
  e.L = R + 1;
  e.Escreve(e.L, 25, cert::EscolheTextoSimples(e.janela, &J::edit_notas, cert::Campo(e.janela, "NOTAS")));
  e.Escreve(e.L, 55, cert::TextoEdit(e.janela, &J::edSerie));
  e.Escreve(e.L, 75, AlinhaDireita(forms::FormatFloat(",0.000", e.somaPeso), 15));
  e.Escreve(e.L, 95, AlinhaDireita(forms::FormatFloat(",0.000", e.somaQuantidade), 9));
  e.Escreve(e.L, 120, cert::TextoEdit(e.janela, &J::edGrau1) + " " + cert::TextoEdit(e.janela, &J::edGrau2));
  e.L = R + 2;
  const int L = e.L;
  e.Escreve(L + 1, 25,
            transferencia ? cert::TextoEdit(e.janela, &J::edtPontoEmbarque)
                          : cert::Campo(e.janela, "PONTO_EMBARQUE"));
  e.Escreve(L + 1, 87, transferencia ? cert::TextoEdit(e.janela, &J::edtRemetente) : e.remetente);
  e.Escreve(L + 2, 23,
            transferencia ? cert::TextoEdit(e.janela, &J::edtMarca) : cert::Campo(e.janela, "MARCA"));
  std::string consignatario = cert::TextoEdit(e.janela, &J::edit_consignatario);
  if (!consignatario.empty())
    consignatario = cert::Copia(consignatario, kCorteConsignatario);
  else if (e.Janela().ImprimeDiversos)
    consignatario = "DIVERSOS";
  else
    consignatario = cert::Copia(e.consignatario, kCorteConsignatario);
  e.Escreve(L + 2, 89, consignatario);
  e.Escreve(L + 3, 32,
            transferencia ? cert::TextoEdit(e.janela, &J::edtEstabelecimentoOrigem)
                          : cert::EstabelecimentoOrigem(e.janela));
  e.Escreve(L + 3, 88, transferencia ? cert::TextoEdit(e.janela, &J::edtEmbarcador) : e.embarcador);
  e.Escreve(L + 4, 25, "RODOVIARIO - " + cert::Campo(e.janela, "placa_veiculo"));
  std::string destino = cert::TextoEdit(e.janela, &J::edit_destino);
  if (destino.empty()) destino = e.Janela().ImprimeDiversos ? "DIVERSOS" : cert::Campo(e.janela, "DESTINO");
  e.Escreve(L + 4, 84, destino);
  cert::ImprimeHoraLacre(e, L + 5, 32);
  e.Escreve(L + 5, 87, cert::Campo(e.janela, "NUMERO_LACRE"));
  cert::ImprimeVias(e, L + 6, 64);
  cert::ImprimeDataEmissao(e, L + 9, 87, 95, 132);
}

}  // namespace

void ImprimeCertificadoSanitarioUlmaritaAlimentos(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  cert::VerificaProdutoComestivel(janela, cert::EscopoComestivel::ListaPedidos, "/*PRG#8992*/");
  cert::Execucao e(janela);
  e.F = 12;
  e.N = 11;
  e.L = 12;
  e.somaQuantidade = 0;
  e.somaPeso = 0;
  (*janela)->Q_RelatorioFrig.First();
  // The document's consignee is kept whole: it is handed over and compared with the next rows'
  // CONSIGNATARIO, which are whole too; only the printed text is cut.
  e.consignatario = cert::EscolheTextoAparado(janela, &J::edit_consignatario, "CONSIGNATARIO");
  e.remetente = cert::EscolheTextoAparado(janela, &J::edit_remetente, "REMETENTE");
  e.embarcador = cert::EscolheTextoAparado(janela, &J::edit_embarcador, "EMBARCADOR");
  e.dataEmissao = cert::DataEmissao(janela);
  e.destino = cert::Campo(janela, "DESTINO");
  if (!(*janela)->Q_RelatorioFrig.IsEmpty())
    cert::GravaDocumentoLoteEntrada(janela, cert::VarianteGravacao::PorDocumento);
  e.rodape = [&e] { ImprimeRodapeCertificadoUlmaritaAlimentos(e); };
  while (!(*janela)->Q_RelatorioFrig.Eof()) {
    cert::QuebraPagina(e);
    cert::ImprimeItem(e);
  }
  cert::ImprimeObservacao(e);
  cert::CompletaComAsteriscos(e);
  e.rodape();
}
