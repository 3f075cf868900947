#include "printing/guides/U_Impressao_Guia_Transito_Zorlinde.h"

#include "forms/core/SysUtils.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosGuia.h"

using guia::J;

void ImprimeRodapeGuiaZorlinde(cert::Execucao& e) {
  TF_CertificadoInspecao** j = e.janela;
  const int E = e.L;
  e.L += 1;
  e.Escreve(e.L, 25, guia::Notas(j));
  e.Escreve(e.L, 57, cert::TextoEdit(j, &J::edSerie));
  e.Escreve(e.L, 70, guia::TextoPeso(e.somaPeso));
  e.Escreve(e.L, 90, guia::TextoQuantidade(e.somaQuantidade, ",0.000"));
  e.Escreve(e.L, 110, guia::Temperatura(j));
  e.L += 1;
  e.Escreve(E + 3, 32, guia::Transfere(j, &J::edtPontoEmbarque, cert::Campo(j, "PONTO_EMBARQUE")));
  e.Escreve(E + 3, 92, guia::Transfere(j, &J::edtRemetente, e.remetente));
  e.Escreve(E + 4, 30, guia::Transfere(j, &J::edtMarca, cert::Campo(j, "MARCA")));
  e.Escreve(E + 4, 97, guia::ConsignatarioRodape(e));
  e.Escreve(E + 5, 37, guia::Origem(j));
  e.Escreve(E + 5, 95, guia::Transfere(j, &J::edtEmbarcador, cert::Campo(j, "EMBARCADOR")));
  e.Escreve(E + 6, 30, "RODOVIARIO");
  e.Escreve(E + 6, 55, e.embarcador);
  e.Escreve(E + 6, 90, guia::DestinoRodape(j));
  cert::ImprimeHoraLacre(e, E + 7, 39);
  e.Escreve(E + 7, 92, cert::Campo(j, "NUMERO_LACRE"));
  cert::ImprimeVias(e, E + 9, 78);
  e.Escreve(E + 11, 50, guia::Cidade(j, ","), cert::kFonteData);
  cert::ImprimeDataEmissao(e, E + 11, 95, 108, 134);
}

void ImprimeRodapeGuiaZorlindeAlternativo(cert::Execucao& e) {
  TF_CertificadoInspecao** j = e.janela;
  const int E = e.L;
  e.L += 1;
  e.Escreve(e.L, 32, guia::Notas(j));
  e.Escreve(e.L, 63, cert::TextoEdit(j, &J::edSerie));
  e.Escreve(e.L, 70, guia::TextoPeso(e.somaPeso));
  e.Escreve(e.L, 90, guia::TextoQuantidade(e.somaQuantidade, ",0.000"));
  e.Escreve(e.L, 114, guia::Temperatura(j));
  e.L += 1;
  e.Escreve(E + 3, 27, guia::Transfere(j, &J::edtPontoEmbarque, cert::Campo(j, "PONTO_EMBARQUE")));
  e.Escreve(E + 3, 98, guia::Transfere(j, &J::edtRemetente, e.remetente));
  e.Escreve(E + 5, 26, guia::Transfere(j, &J::edtMarca, cert::Campo(j, "MARCA")));
  e.Escreve(E + 5, 103, guia::ConsignatarioRodape(e));
  e.Escreve(E + 7, 35, guia::Origem(j));
  e.Escreve(E + 7, 102, guia::Transfere(j, &J::edtEmbarcador, e.embarcador));
  e.Escreve(E + 9, 28, "RODOVIARIO - " + cert::Campo(j, "PLACA_VEICULO"));
  e.Escreve(E + 9, 97, guia::DestinoRodape(j));
  cert::ImprimeHoraLacre(e, E + 11, 36);
  e.Escreve(E + 11, 100, cert::Campo(j, "NUMERO_LACRE"));
  cert::ImprimeVias(e, E + 13, 75);
  e.Escreve(E + 21, 50, guia::Cidade(j, ","), cert::kFonteData);
  cert::ImprimeDataEmissao(e, E + 21, 92, 103, 134);
}

void ImprimeGuiaTransitoZorlinde(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  const bool alternativo = (*janela)->ModeloAlternativo != 0;
  guia::GuiaFatiada g;
  g.F = alternativo ? 16 : 15;
  g.N = alternativo ? 12 : 9;
  g.item.colunaDescricao = 8;
  g.item.colunaPeso = 70;
  g.item.colunaQuantidade = 90;
  g.item.colunaNatureza = alternativo ? 114 : 110;
  g.colunaContinua = 125;
  g.larguraFatia = 128;
  g.colunaFatia = 8;
  g.rodape = alternativo ? ImprimeRodapeGuiaZorlindeAlternativo : ImprimeRodapeGuiaZorlinde;
  guia::ImprimeGuiaFatiada(janela, g);
}
