#include "printing/guides/U_Impressao_Guia_Transito_Orvelane.h"

#include <QPlainTextEdit>
#include <QString>

#include "base/U_VESKA.h"
#include "db/TQuery.h"
#include "peripherals/Rotinas.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosCertificadoPlantas.h"
#include "printing/common/PassosGuia.h"
#include "printing/common/U_CertificadoInspecao.h"
#include "printing/guides/ConsultasGuiasMedias.h"
#include "printing/guides/PassosGuiaMedia.h"
#include "printing/guides/U_Impressao_Guia_Transito_Pellucar.h"

using guia::J;

namespace {

// The orders selected in the grid under key 0; Q_Pedidos goes back to the row it stood on.
void GravaPedidosSelecionados(TF_CertificadoInspecao** janela) {
  LimpaClausulaIn(0);
  db::TQuery& pedidos = (*janela)->Q_Pedidos;
  const std::vector<db::TBookmark> selecionados = (*janela)->DBGrid2->SelectedRows();
  if (selecionados.empty()) return;
  const db::TBookmark antes = pedidos.GetBookmark();
  for (db::TBookmark b : selecionados) {
    pedidos.GotoBookmark(b);
    GravaClausulaIn(0, db::Variant(pedidos.FieldByName("SEQUENCIAL_PEDIDO").AsFloat()));
  }
  if (pedidos.BookmarkValid(antes)) pedidos.GotoBookmark(antes);
}

}  // namespace

void ImprimeGuiaTransitoOrvelane(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  guia::GuardaMemo memo(janela);
  db::TQuery& q = (*janela)->Q_RelatorioFrig;
  guia::GuardaConsulta consulta(q);
  GravaPedidosSelecionados(janela);
  q.SQL.Clear();
  for (const char* linha : kConsultaGuiaOrvelane) q.SQL.Add(linha);
  q.Open();
  q.First();

  cert::Execucao e(janela, &J::RDprint2);
  e.F = 12;
  e.N = 15;
  e.L = 12;
  e.consignatario = cert::Campo(janela, "CONSIGNATARIO");
  guia::RemetenteEmbarcador(e, false);
  cert::Nota nota = cert::Nota::De(cert::Campo(janela, "NOTAS"));
  guia::RodapePellucar layout;
  layout.transferencia = false;
  layout.cidade = false;
  layout.viasSempre = true;
  layout.dataHoje = true;
  e.rodape = [&e, &layout] { guia::ImprimeRodapePellucar(e, layout, cert::Campo(e.janela, "NOTAS")); };
  cert::LayoutItem item;
  item.colunaDescricao = 5;
  item.colunaPeso = 76;
  item.colunaQuantidade = 96;
  item.colunaNatureza = 115;

  while (!q.Eof()) {
    const cert::Nota notaLinha = cert::Nota::De(cert::Campo(janela, "NOTAS"));
    if (notaLinha != nota) {
      // The invoice that ends closes its page with its own number.
      guia::ImprimeRodapePellucar(e, layout, nota.Texto());
      e.L = e.F;
      cert::SaltaPagina(e.Impressora());
      e.somaQuantidade = 0;
      e.somaPeso = 0;
      nota = notaLinha;
    }
    if (e.L == 27) cert::SaltaPaginaItens(e, 0);
    cert::ImprimeTextosItem(e, item);
    guia::ConcluiItemMedio(e);
  }
  if (!guia::LinhasMemo(janela).empty() || e.L < 27) {
    if (e.L == 27) cert::SaltaPaginaItens(e, 0);
    if (e.L != 12) {
      e.Escreve(e.L, 5, RepeteCaractere(u'*', 74), cert::kFonteData);
      e.L += 1;
    }
  }
  // One observation line for each line the memo shows (the " X" tail closing the last one); the
  // pieces come from the memo's text itself, its lines joined by their own line breaks, so a
  // place where the memo only wraps on the screen changes nothing of what is printed.
  guia::MemoComCauda observacao;
  if (!e.Janela().Memo1->Text().empty()) observacao = guia::ComCauda(janela, RepeteTexto(" X", 2016), 10);
  const std::vector<std::string>& linhas = observacao.linhas;
  const QString texto = QString::fromStdString(observacao.texto);
  int posicao = 1;
  for (size_t i = 0; i < linhas.size(); ++i) {
    if (e.L == 27) cert::SaltaPaginaItens(e, 0);
    if (i == 0 || e.L == 12) e.Escreve(e.L, 5, "OBS:");
    if (posicao < 631) {
      const std::string pedaco = forms::Trim(texto.mid(posicao - 1, 126).toStdString());
      e.Escreve(e.L, 9, RemoveQuebrasLinha(janela, pedaco), cert::kFonteData);
    }
    posicao += 126;
    e.L += 1;
  }
  e.rodape();
  consulta.Restaura();
}
