#include "printing/guides/U_Impressao_Guia_Transito_UlmaritaAlimentos.h"

#include "forms/core/SysUtils.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosGuia.h"

namespace {

using guia::J;

// The form's lower block, from the line below the item area (E = 24); the current line stays.
void Rodape(cert::Execucao& e) {
  TF_CertificadoInspecao** j = e.janela;
  const int E = e.L;
  const bool transferencia = e.Janela().CheckBox2->isChecked();
  e.Escreve(E, 33, guia::Notas(j));
  e.Escreve(E, 64, cert::TextoEdit(j, &J::edSerie));
  e.Escreve(E, 75, guia::TextoPeso(e.somaPeso));
  e.Escreve(E, 95, guia::TextoQuantidade(e.somaQuantidade, ",0.000"));
  e.Escreve(E, 119, guia::Temperatura(j));
  e.Escreve(E + 1, 36, guia::Transfere(j, &J::edtPontoEmbarque, cert::Campo(j, "PONTO_EMBARQUE")));
  e.Escreve(E + 1, 100, guia::Transfere(j, &J::edtRemetente, e.remetente));
  if (transferencia)
    e.Escreve(E + 2, 30, cert::TextoEdit(j, &J::edtMarca));
  else
    e.Escreve(E + 2, 34, cert::Campo(j, "MARCA"));
  e.Escreve(E + 2, 104, guia::ConsignatarioRodape(e, 34));
  e.Escreve(E + 3, 44, guia::Origem(j));
  e.Escreve(E + 3, 102, guia::Transfere(j, &J::edtEmbarcador, e.embarcador));
  e.Escreve(E + 4, 36, "RODOVIARIO - " + cert::Campo(j, "PLACA_VEICULO"));
  e.Escreve(E + 4, 97, guia::DestinoRodape(j));
  cert::ImprimeHoraLacre(e, E + 5, 45);
  e.Escreve(E + 5, 101, cert::Campo(j, "NUMERO_LACRE"));
  cert::ImprimeVias(e, E + 6, 87);
  e.Escreve(E + 9, 38, guia::Cidade(j, ","), cert::kFonteData);
  cert::ImprimeDataEmissao(e, E + 9, 84, 95, 132);
}

}  // namespace

void ImprimeRodapeGuiaUlmaritaAlimentos(cert::Execucao& e) {
  Rodape(e);
}
void ImprimeRodapeGuiaUlmaritaAlimentosAlternativo(cert::Execucao& e) {
  Rodape(e);
}

void ImprimeGuiaTransitoUlmaritaAlimentos(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  guia::GuiaFatiada g;
  g.F = 12;
  g.N = 12;
  g.item.colunaDescricao = 13;
  g.item.colunaPeso = 75;
  g.item.colunaQuantidade = 95;
  g.item.colunaNatureza = 119;
  g.colunaContinua = 125;
  g.larguraFatia = 125;
  g.colunaFatia = 13;
  g.rodape = (*janela)->ModeloAlternativo != 0 ? ImprimeRodapeGuiaUlmaritaAlimentosAlternativo
                                               : ImprimeRodapeGuiaUlmaritaAlimentos;
  guia::ImprimeGuiaFatiada(janela, g);
}
