#include "printing/certificates/U_ImpressaoCertificadoSanitarioZorlinde.h"

#include "printing/common/Composicao.h"
#include "printing/common/PassosCertificado.h"
#include "printing/common/PassosCertificadoPlantas.h"
#include "printing/common/PassosGuia.h"

namespace {

using J = TF_CertificadoInspecao;

// The footer block from the current line R; it leaves the current line at R + 1, where
// "CONTINUA..." goes after a page break.
void ImprimeRodapeCertificadoZorlinde(cert::Execucao& e) {
  TF_CertificadoInspecao** janela = e.janela;
  const int R = e.L;
  e.Escreve(R, 20, guia::Notas(janela));
  e.Escreve(R, 54, cert::TextoEdit(janela, &J::edSerie));
  e.Escreve(R, 78, guia::TextoPeso(e.somaPeso));
  e.Escreve(R, 95, guia::TextoQuantidade(e.somaQuantidade, ",0.000", 9));
  e.Escreve(R, 111, guia::Temperatura(janela));
  e.L = R + 1;
  e.Escreve(R + 2, 25, guia::Transfere(janela, &J::edtPontoEmbarque, cert::Campo(janela, "PONTO_EMBARQUE")));
  e.Escreve(R + 2, 93, guia::Transfere(janela, &J::edtRemetente, e.remetente));
  e.Escreve(R + 3, 24, guia::Transfere(janela, &J::edtMarca, cert::Campo(janela, "MARCA")));
  e.Escreve(R + 3, 94, cert::ConsignatarioOuDiversos(e));
  e.Escreve(R + 4, 28, guia::Origem(janela));
  e.Escreve(R + 4, 93, guia::Transfere(janela, &J::edtEmbarcador, e.embarcador));
  e.Escreve(R + 5, 25, "RODOVIARIO - " + cert::Campo(janela, "placa_veiculo"));
  e.Escreve(R + 5, 92, cert::DestinoOuDiversos(janela));
  cert::ImprimeHoraLacre(e, R + 6, 29);
  e.Escreve(R + 6, 93, cert::Campo(janela, "NUMERO_LACRE"));
  cert::ImprimeVias(e, R + 7, 61);
  cert::ImprimeDataEmissao(e, R + 9, 95, 105, 134);
}

}  // namespace

void ImprimeCertificadoSanitarioZorlinde(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  cert::VerificaProdutoComestivel(janela, cert::EscopoComestivel::ListaPedidos, "/*PRG#8936*/");
  cert::Execucao e(janela);
  e.F = 14;
  e.N = 10;
  e.L = e.F;
  e.D = 0;
  (*janela)->Q_RelatorioFrig.First();
  cert::EscolheTextosDocumento(e);
  if (!(*janela)->Q_RelatorioFrig.IsEmpty())
    cert::GravaDocumentoLoteEntrada(janela, cert::VarianteGravacao::PorDocumento);
  e.rodape = [&e] { ImprimeRodapeCertificadoZorlinde(e); };
  cert::LayoutItem item;
  item.colunaDescricao = 5;
  item.colunaPeso = 78;
  item.colunaQuantidade = 95;
  item.colunaNatureza = 111;
  while (!(*janela)->Q_RelatorioFrig.Eof()) {
    cert::QuebraPagina(e, 125);
    cert::ImprimeItem(e, item);
  }
  cert::LayoutObservacao obs;
  obs.largura = 132;
  obs.coluna = 5;
  cert::ImprimeObservacao(e, obs, 125);
  cert::CompletaComAsteriscos(e, 132, 5);
  e.rodape();
}
