#include "printing/guides/U_Impressao_Guia_Transito_PellucarNorte.h"

#include <QPlainTextEdit>
#include <QString>

#include "db/TQuery.h"
#include "peripherals/Rotinas.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosGuia.h"
#include "printing/guides/PassosGuiaMedia.h"

using guia::J;

namespace {

// The footer block (lines 24 to 34); the origin stands at column 24 in the footer placed among
// the rows and at column 30 in the others.
void Rodape(const cert::Execucao& e, int colunaOrigem) {
  TF_CertificadoInspecao** j = e.janela;
  e.Escreve(24, 22, cert::Campo(j, "NOTAS"));
  e.Escreve(24, 52, cert::TextoEdit(j, &J::edSerie));
  e.Escreve(24, 116, guia::Temperatura(j));
  e.Escreve(24, 76, guia::TextoPeso(e.somaPeso));
  e.Escreve(24, 96, guia::TextoQuantidade(e.somaQuantidade, ",0.00", 10));
  e.Escreve(26, 86, cert::Campo(j, "REMETENTE"));
  e.Escreve(27, 86, e.consignatario);
  const std::string origem = cert::Campo(j, "ESTABELECIMENTO_ORIGEM");
  if (!origem.empty()) e.Escreve(28, colunaOrigem, origem);
  e.Escreve(28, 86, cert::Campo(j, "EMBARCADOR"));
  e.Escreve(29, 28, cert::Campo(j, "MEIO_TRANSPORTE"));
  e.Escreve(29, 86, cert::Campo(j, "DESTINO"));
  e.Escreve(30, 30, guia::HoraLacre(j));
  e.Escreve(30, 86, cert::Campo(j, "NUMERO_LACRE") + " / S.I.F " + cert::Campo(j, "SIF"));
  guia::ImprimeViasSempre(e, 31, 61);
  cert::ImprimeData(e, forms::Date(), 34, 78, 88, 128, "YY");
}

}  // namespace

void ImprimeGuiaTransitoPellucarNorte(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  // The memo gets the " X" tail for this print only: the host's text comes back as it was.
  guia::GuardaMemo memo(janela);
  db::TQuery& q = (*janela)->Q_RelatorioFrig;
  q.First();
  cert::Execucao e(janela, &J::RDprint2);
  e.consignatario = cert::Campo(janela, "CONSIGNATARIO");
  e.F = 11;
  e.N = 12;
  e.L = 11;
  int colunaOrigem = 24;
  e.rodape = [&e, &colunaOrigem] { Rodape(e, colunaOrigem); };
  cert::LayoutItem item;
  item.colunaDescricao = 9;
  item.colunaPeso = 76;
  item.colunaQuantidade = 97;
  item.colunaNatureza = 110;
  while (!q.Eof()) {
    if (e.L == 23) cert::SaltaPaginaItens(e, 0);
    cert::ImprimeTextosItem(e, item);
    guia::ConcluiItemMedio(e);
  }
  colunaOrigem = 30;
  if (!guia::LinhasMemo(janela).empty() || e.L < 23) {
    if (e.L == 23) cert::SaltaPaginaItens(e, 0);
    if (e.L != 11) {
      e.Escreve(e.L, 9, RepeteCaractere(u'*', 74), cert::kFonteData);
      e.L += 1;
    }
  }
  // The observation is printed as the memo shows it; the " X" tail closes its last line (a memo
  // of more than 8 lines loses the lines from the ninth on, the tail with them).
  const std::vector<std::string> linhas = guia::ComCauda(janela, RepeteTexto(" X", 584), 8).linhas;
  for (size_t i = 0; i < linhas.size(); ++i) {
    if (e.L == 23) cert::SaltaPaginaItens(e, 0);
    if (i == 0 || e.L == 11) e.Escreve(e.L, 5, "OBS:", cert::kFonteData);
    e.Escreve(e.L, 9, " " + JustificaTexto(linhas[i], 74), cert::kFonteData);
    e.L += 1;
  }
  e.rodape();
}
