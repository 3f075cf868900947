#include "printing/guides/U_Impressao_Guia_Transito_Pravento.h"

#include "forms/core/SysUtils.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosGuia.h"

using guia::J;

void ImprimeRodapeGuiaPravento(cert::Execucao& e) {
  TF_CertificadoInspecao** j = e.janela;
  e.Escreve(38, 20, guia::Notas(j));
  e.Escreve(38, 78, cert::TextoEdit(j, &J::edSerie));
  e.Escreve(38, 93, guia::TextoPeso(e.somaPeso));
  e.Escreve(38, 130, guia::Temperatura(j));
  e.Escreve(41, 29, guia::Transfere(j, &J::edtPontoEmbarque, cert::Campo(j, "PONTO_EMBARQUE")));
  e.Escreve(41, 96, guia::Transfere(j, &J::edtRemetente, e.remetente));
  e.Escreve(42, 28, guia::Transfere(j, &J::edtMarca, cert::Campo(j, "MARCA")));
  e.Escreve(42, 98, guia::ConsignatarioRodape(e));
  if (e.Janela().CheckBox2->isChecked() || !guia::MetodoC()) e.Escreve(43, 35, guia::Origem(j));
  e.Janela().Q_SIF.Close();
  e.Janela().Q_SIF.Open();
  e.Escreve(43, 95, guia::Transfere(j, &J::edtEmbarcador, e.embarcador));
  e.Escreve(44, 28, cert::Campo(j, "MEIO_TRANSPORTE"));
  e.Escreve(44, 93, guia::DestinoRodape(j));
  cert::ImprimeHoraLacre(e, 45, 43);
  e.Escreve(46, 25, cert::Campo(j, "NUMERO_LACRE"));
  cert::ImprimeVias(e, 47, 94);
  e.Escreve(51, 67, guia::Cidade(j), cert::kFonteData);
  cert::ImprimeDataEmissao(e, 51, 115, 124, 152, "YYYY");
}

void ImprimeGuiaTransitoPravento(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  guia::GuiaFatiada g;
  g.F = 15;
  g.N = 22;
  g.item.colunaDescricao = 7;
  g.item.colunaPeso = 93;
  g.item.colunaQuantidade = 113;
  g.item.colunaNatureza = 130;
  g.linhaValidade = true;
  g.somenteMemo1 = true;
  g.colunaContinua = 135;
  g.larguraFatia = 150;
  g.colunaFatia = 7;
  g.rodape = ImprimeRodapeGuiaPravento;
  guia::ImprimeGuiaFatiada(janela, g);
}
