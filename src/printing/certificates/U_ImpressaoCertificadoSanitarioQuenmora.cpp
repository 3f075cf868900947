#include "printing/certificates/U_ImpressaoCertificadoSanitarioQuenmora.h"

#include "peripherals/Rotinas.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosCertificado.h"
#include "printing/common/PassosCertificadoPlantas.h"
#include "printing/common/PassosGuia.h"

namespace {

using J = TF_CertificadoInspecao;

struct Quenmora {
  explicit Quenmora(TF_CertificadoInspecao** janela) : e(janela) {}
  cert::Execucao e;
  int E = 0;  // COMESTIVEL of the edible check
  int S = 0;  // shift of the weight, quantity and volume columns
};

// The footer block from the current line (one line lower for other products, which also moves
// the line where "CONTINUA..." goes).
void ImprimeRodapeCertificadoQuenmora(Quenmora& q) {
  cert::Execucao& e = q.e;
  TF_CertificadoInspecao** janela = e.janela;
  const bool comestivel = q.E == 1;
  if (q.E == 0) e.L += 1;
  const int R = e.L;
  e.Escreve(R, 23, guia::Notas(janela));
  e.Escreve(R, 56, cert::TextoEdit(janela, &J::edSerie));
  e.Escreve(R, q.S + 77, guia::TextoPeso(e.somaPeso));
  e.Escreve(R, q.S + 97, guia::TextoQuantidade(e.somaQuantidade, ",0.000", 9));
  e.Escreve(R, q.S + 114, guia::Temperatura(janela));
  if (comestivel) {
    e.Escreve(R + 2, 34,
              guia::Transfere(janela, &J::edtPontoEmbarque, cert::Campo(janela, "PONTO_EMBARQUE")));
    e.Escreve(R + 3, 34, guia::Transfere(janela, &J::edtMarca, cert::Campo(janela, "MARCA")));
    e.Escreve(R + 4, 34, guia::Origem(janela));
    e.Escreve(R + 5, 34, "RODOVIARIO - " + cert::Campo(janela, "placa_veiculo"));
  }
  cert::ImprimeHoraLacre(e, R + 6, 34);
  e.Escreve(R + 6, 90, cert::Campo(janela, "NUMERO_LACRE"));
  e.Escreve(R + 2, 90, guia::Transfere(janela, &J::edtRemetente, cert::Campo(janela, "REMETENTE")));
  e.Escreve(R + 3, 90, cert::ConsignatarioOuDiversos(e));
  (*janela)->Q_SIF.Close();
  (*janela)->Q_SIF.Open();
  e.Escreve(R + 4, 90, guia::Transfere(janela, &J::edtEmbarcador, cert::Campo(janela, "EMBARCADOR")));
  e.Escreve(R + 5, 90, cert::DestinoOuDiversos(janela));
  if (comestivel) {
    guia::ImprimeViasSempre(e, R + 8, 72);
    e.Escreve(R + 10, 63, AlinhaDireita((*janela)->Q_Empresa.FieldByName("CIDADE").AsString() + ",", 30));
    cert::ImprimeData(e, forms::Date(), R + 10, 95, 108, 131);
  } else {
    cert::ImprimeData(e, forms::Date(), R + 10, 76, 104, 122);
  }
}

}  // namespace

void ImprimeCertificadoSanitarioQuenmora(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  Quenmora q(janela);
  cert::Execucao& e = q.e;
  // An edible product among the orders decides the layout, whatever the rows' order.
  q.E = cert::VerificaProdutoComestivel(janela, cert::EscopoComestivel::ListaPedidos, "/*PRG#8641*/");
  if (q.E == 1) {
    e.N = 10;
    e.F = 15;
    q.S = -4;
  } else {
    e.N = 12;
    e.F = 12;
    q.S = 0;
  }
  e.D = -1;
  e.L = e.F;
  (*janela)->Q_RelatorioFrig.First();
  e.consignatario = cert::Campo(janela, "CONSIGNATARIO");
  e.destino = cert::Campo(janela, "DESTINO");
  if (!(*janela)->Q_RelatorioFrig.IsEmpty())
    cert::GravaDocumentoLoteEntrada(janela, cert::VarianteGravacao::PorDocumento);
  e.rodape = [&q] { ImprimeRodapeCertificadoQuenmora(q); };
  cert::LayoutItem item;
  item.colunaDescricao = 5;
  item.colunaPeso = q.S + 77;
  item.colunaQuantidade = q.S + 97;
  item.colunaNatureza = q.S + 114;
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
