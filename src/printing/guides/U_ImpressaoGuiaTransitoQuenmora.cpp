#include "printing/guides/U_ImpressaoGuiaTransitoQuenmora.h"

#include "forms/core/SysUtils.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosGuia.h"

using guia::J;

void ImprimeRodapeGuiaQuenmora(cert::Execucao& e) {
  TF_CertificadoInspecao** j = e.janela;
  const int E = e.L;
  e.L += 1;
  e.Escreve(E + 1, 20, guia::Notas(j));
  e.Escreve(E + 1, 53, cert::TextoEdit(j, &J::edSerie));
  e.Escreve(E + 1, 77, guia::TextoPeso(e.somaPeso));
  e.Escreve(E + 1, 97, guia::TextoQuantidade(e.somaQuantidade, ",0.000"));
  e.Escreve(E + 1, 114, guia::Temperatura(j));
  e.Escreve(E + 3, 34, guia::Transfere(j, &J::edtPontoEmbarque, cert::Campo(j, "PONTO_EMBARQUE")));
  e.Escreve(E + 3, 90, guia::Transfere(j, &J::edtRemetente, cert::Campo(j, "REMETENTE")));
  e.Escreve(E + 4, 34, guia::Transfere(j, &J::edtMarca, cert::Campo(j, "MARCA")));
  e.Escreve(E + 4, 90, guia::ConsignatarioRodape(e));
  e.Escreve(E + 5, 34, guia::Origem(j));
  e.Janela().Q_SIF.Close();
  e.Janela().Q_SIF.Open();
  e.Escreve(E + 5, 90, guia::Transfere(j, &J::edtEmbarcador, cert::Campo(j, "EMBARCADOR")));
  e.Escreve(E + 6, 34, "RODOVIARIO - " + cert::Campo(j, "PLACA_VEICULO"));
  e.Escreve(E + 6, 90, guia::DestinoRodape(j));
  cert::ImprimeHoraLacre(e, E + 7, 34);
  e.Escreve(E + 7, 90, cert::Campo(j, "NUMERO_LACRE"));
  guia::ImprimeViasSempre(e, E + 9, 70);
  cert::ImprimeData(e, forms::Date(), E + 11, 95, 108, 131);
}

void ImprimeGuiaTransitoQuenmora(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  guia::GuiaFatiada g;
  g.verificaComestivel = true;
  g.cabecalho = guia::Cabecalho::Colunas;
  g.F = 15;
  g.N = 10;
  g.item.colunaDescricao = 5;
  g.item.colunaPeso = 77;
  g.item.colunaQuantidade = 97;
  g.item.colunaNatureza = 114;
  g.colunaContinua = 125;
  g.larguraFatia = 132;
  g.colunaFatia = 5;
  g.rodape = ImprimeRodapeGuiaQuenmora;
  guia::ImprimeGuiaFatiada(janela, g);
}
