#include "printing/guides/U_Impressao_Guia_Transito_Kelvora.h"

#include <QPlainTextEdit>
#include <QString>
#include "forms/core/SysUtils.h"

#include "base/U_VESKA.h"
#include "printing/common/Composicao.h"
#include "printing/guides/RodapesGuia.h"

void ImprimeRodapeGuiaKelvora(TF_CertificadoInspecao& janela) {
  guia::LayoutRodapePadrao l;
  l.linhaTotais = 27;
  l.colNotas = 26;
  l.colSerie = 53;
  l.colPeso = 80;
  l.colQuantidade = 101;
  l.colTemperatura = 116;
  l.linhaEmbarque = 29;
  l.colEmbarque = 40;
  l.colRemetente = 104;
  l.linhaMarca = 30;
  l.colMarca = 40;
  l.colConsignatario = 104;
  l.linhaOrigem = 31;
  l.colOrigem = 40;
  l.colEmbarcador = 104;
  l.linhaTransporte = 32;
  l.colTransporte = 39;
  l.colDestino = 104;
  l.linhaHoraCampo = 33;
  l.colHoraCampo = 49;
  l.linhaHora = 33;
  l.colHora = 49;
  l.linhaLacre = 33;
  l.colLacre = 105;
  l.linhaVias = 34;
  l.colVias = 89;
  l.linhaData = 40;
  l.colCidade = 49;
  l.colDia = 99;
  l.colMes = 113;
  l.colAno = 143;
  guia::ImprimeRodapePadraoJanela(janela, l);
}

void ImprimeGuiaTransitoKelvora(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  // The memo gets the order observation for this print; the host's text is put back exactly as
  // it was (its lines kept) however the print ends.
  struct Restaura {
    TF_CertificadoInspecao** janela;
    QString texto;
    ~Restaura() { (*janela)->Memo1->setPlainText(texto); }
  } restaura{janela, (*janela)->Memo1->toPlainText()};
  (*janela)->Q_RelatorioFrig.First();
  const std::string observacao = forms::Trim(cert::ObservacaoCertificado(janela));
  if (!observacao.empty()) {
    const std::string memo = forms::Trim((*janela)->Memo1->Text());
    (*janela)->Memo1->SetText(forms::Trim(memo + " " + observacao));
  }
  guia::GuiaLinhas g;
  g.F = 15;
  g.N = 9;
  g.item.colunaDescricao = 7;
  g.item.colunaPeso = 80;
  g.item.colunaQuantidade = 101;
  g.item.colunaNatureza = 117;
  g.cabecalho = guia::Cabecalho::EditAparado;
  g.larguraEstrelas = 73;
  g.colunaEstrelas = 6;
  g.colunaObservacao = 6;
  // Rows beyond the form's nine break the page like the other line-style guides.
  g.rodape = [](cert::Execucao& e) { ImprimeRodapeGuiaKelvora(e.Janela()); };
  guia::ImprimeGuiaLinhas(janela, g);
}
