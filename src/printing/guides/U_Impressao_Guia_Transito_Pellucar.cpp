#include "printing/guides/U_Impressao_Guia_Transito_Pellucar.h"

#include <QPlainTextEdit>
#include <QString>

#include "db/TQuery.h"
#include "peripherals/Rotinas.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosGuia.h"
#include "printing/common/U_CertificadoInspecao.h"
#include "printing/guides/ConsultasGuiasMedias.h"
#include "printing/guides/PassosGuiaMedia.h"

using guia::J;

void CarregaConsultaGuiaPellucar(db::TQuery& consulta) {
  consulta.Close();
  consulta.SQL.Clear();
  consulta.SQL.Add(kConsultaGuiaPellucar);
  consulta.Open();
}

namespace guia {

void ImprimeRodapePellucar(const cert::Execucao& e, const RodapePellucar& l, const std::string& notas) {
  TF_CertificadoInspecao** j = e.janela;
  const bool transfere = l.transferencia && e.Janela().CheckBox2->isChecked();
  e.Escreve(27, 18, notas);
  e.Escreve(27, 58, cert::TextoEdit(j, &J::edSerie));
  e.Escreve(27, 122, Temperatura(j));
  e.Escreve(27, 76, TextoPeso(e.somaPeso));
  e.Escreve(27, 96, TextoQuantidade(e.somaQuantidade));
  e.Escreve(29, 28, transfere ? cert::TextoEdit(j, &J::edtPontoEmbarque) : cert::Campo(j, "PONTO_EMBARQUE"));
  e.Escreve(29, 84, transfere ? cert::TextoEdit(j, &J::edtRemetente) : e.remetente);
  e.Escreve(31, 28, "CARIMBO OFICIAL");
  e.Escreve(31, 84, e.consignatario);
  std::string origem;
  if (transfere) {
    origem = cert::TextoEdit(j, &J::edtEstabelecimentoOrigem);
  } else {
    origem = cert::Campo(j, "ESTABELECIMENTO_ORIGEM");
    if (origem.empty()) origem = "S.I.F " + cert::Campo(j, "SIF");
  }
  e.Escreve(32, 35, origem);
  e.Escreve(32, 86, transfere ? cert::TextoEdit(j, &J::edtEmbarcador) : e.embarcador);
  e.Escreve(34, 33, cert::Campo(j, "MEIO_TRANSPORTE"));
  e.Escreve(34, 84, cert::Campo(j, "DESTINO"));
  e.Escreve(35, 35, HoraLacre(j));
  e.Escreve(35, 84, cert::Campo(j, "NUMERO_LACRE") + " / S.I.F " + cert::Campo(j, "SIF"));
  if (l.viasSempre)
    ImprimeViasSempre(e, 37, 74);
  else
    cert::ImprimeVias(e, 37, 74);
  if (l.cidade) e.Escreve(39, 72, cert::Campo(j, "CIDADE"));
  cert::ImprimeData(e, l.dataHoje ? forms::Date() : e.dataEmissao, 39, 98, 110, 128, "YYYY");
}

}  // namespace guia

namespace {

constexpr int kLargura = 126;

// One observation line: the first 126 characters (the text made up to 126 with "X"), trimmed,
// line breaks as blanks, at column 5; those characters leave the text.
void LinhaObservacao(cert::Execucao& e, QString& texto) {
  if (texto.size() < kLargura) texto += QString(kLargura - texto.size(), QChar('X'));
  const std::string linha = forms::Trim(texto.left(kLargura).toStdString());
  e.Escreve(e.L, 5, RemoveQuebrasLinha(e.janela, linha));
  texto.remove(0, kLargura);
  e.L += 1;
}

}  // namespace

void ImprimeGuiaTransitoPellucar(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  db::TQuery& q = (*janela)->Q_RelatorioFrig;
  guia::GuardaConsulta consulta(q);
  const std::string memo = forms::Trim((*janela)->Memo1->Text());
  auto textoObservacao = [&memo] {
    return QString::fromStdString(RepeteTexto("*", kLargura) + "Obs:" + memo);
  };
  QString observacao = textoObservacao();
  const int linhasObservacao =
      memo.empty() ? 0 : static_cast<int>((observacao.size() + kLargura - 1) / kLargura);

  CarregaConsultaGuiaPellucar(q);
  q.First();
  cert::Execucao e(janela, &J::RDprint2);
  e.consignatario = cert::EscolheTextoAparado(janela, &J::edit_consignatario, "CONSIGNATARIO");
  e.dataEmissao = cert::DataEmissao(janela);
  guia::RemetenteEmbarcador(e, true);
  e.F = 12;
  e.N = 15;
  e.L = 12;
  const guia::RodapePellucar layout;
  e.rodape = [&e, &layout] { guia::ImprimeRodapePellucar(e, layout, cert::Campo(e.janela, "NOTAS")); };
  cert::LayoutItem item;
  item.colunaDescricao = 5;
  item.colunaPeso = 76;
  item.colunaQuantidade = 96;
  item.colunaNatureza = 115;

  while (!q.Eof()) {
    if (e.L == 27) cert::SaltaPaginaItens(e, 0);
    cert::ImprimeTextosItem(e, item);
    e.somaQuantidade += q.FieldByName("QUANTIDADE").AsFloat();
    e.somaPeso += q.FieldByName("PESO").AsFloat();
    e.L += 1;
    // The observation takes the page's last lines of every page the rows fill that far.
    if (linhasObservacao > 0 && e.L - 12 == 15 - linhasObservacao) {
      while (!observacao.isEmpty()) LinhaObservacao(e, observacao);
      observacao = textoObservacao();
    }
    q.Next();
    AtualizaConsignatarioDestino(janela);
  }
  if (memo.empty() && e.L != 12 && e.L != 27) {
    e.Escreve(e.L, 5, RepeteCaractere(u'*', 74), cert::kFonteData);
    e.L += 1;
  }
  while (e.L < 27 && QString::fromStdString(memo).size() >= 2) LinhaObservacao(e, observacao);
  e.rodape();
  consulta.Restaura();
}
