#include "printing/certificates/U_ImpressaoCertificadoSanitarioPravento.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QString>

#include "base/U_VESKA.h"
#include "peripherals/Rotinas.h"
#include "printing/common/Composicao.h"
#include "printing/common/PassosCertificado.h"
#include "printing/common/PassosCertificadoPlantas.h"
#include "printing/common/PassosGuia.h"

namespace {

using J = TF_CertificadoInspecao;

constexpr int kLinhasItens = 22;
constexpr int kLarguraLinha = 150;

// The footer at its fixed lines; it changes none of the run's values.
void ImprimeRodapeCertificadoPravento(const cert::Execucao& e) {
  TF_CertificadoInspecao** janela = e.janela;
  e.Escreve(38, 25, guia::Notas(janela));
  e.Escreve(38, 83, cert::TextoEdit(janela, &J::edSerie));
  e.Escreve(38, 98, guia::TextoPeso(e.somaPeso));
  e.Escreve(38, 135, guia::Temperatura(janela));
  e.Escreve(41, 34, guia::Transfere(janela, &J::edtPontoEmbarque, cert::Campo(janela, "PONTO_EMBARQUE")));
  e.Escreve(41, 101, guia::Transfere(janela, &J::edtRemetente, e.remetente));
  e.Escreve(42, 33, guia::Transfere(janela, &J::edtMarca, cert::Campo(janela, "MARCA")));
  e.Escreve(42, 103, cert::ConsignatarioOuDiversos(e));
  if ((*janela)->CheckBox2->isChecked())
    e.Escreve(43, 40, cert::TextoEdit(janela, &J::edtEstabelecimentoOrigem));
  else if (!guia::MetodoC())
    e.Escreve(43, 40, cert::EstabelecimentoOrigem(janela));
  e.Escreve(43, 100, guia::Transfere(janela, &J::edtEmbarcador, e.embarcador));
  e.Escreve(44, 33, cert::Campo(janela, "MEIO_TRANSPORTE"));
  e.Escreve(44, 98, cert::DestinoOuDiversos(janela));
  e.Escreve(46, 30, cert::Campo(janela, "NUMERO_LACRE"));
  cert::ImprimeHoraLacre(e, 45, 48);
  cert::ImprimeVias(e, 47, 99);
  e.Escreve(51, 72, guia::Cidade(janela, "", 24), cert::kFonteData);
  cert::ImprimeDataEmissao(e, 51, 120, 129, 157, "YYYY");
}

void NovaPagina(cert::Execucao& e) {
  cert::SaltaPagina(e.Impressora());
  e.somaQuantidade = 0;
  e.somaPeso = 0;
}

}  // namespace

void ImprimeCertificadoSanitarioPravento(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  cert::Execucao e(janela);
  e.F = 15;
  e.N = kLinhasItens;
  e.D = -5;
  e.L = e.F;
  int P = 0;  // line of the last text of the previous item row
  (*janela)->Q_RelatorioFrig.First();
  cert::EscolheTextosDocumento(e);
  if (!(*janela)->Q_RelatorioFrig.IsEmpty())
    cert::GravaDocumentoLoteEntrada(janela, cert::VarianteGravacao::PorDocumento, {"/*PRG# 6111*/", ""});
  cert::LayoutItem item;
  item.colunaDescricao = 12;
  item.colunaPeso = 98;
  item.colunaQuantidade = 118;
  item.larguraQuantidade = 12;
  item.colunaNatureza = 135;
  while (!(*janela)->Q_RelatorioFrig.Eof()) {
    if (e.L - e.F >= kLinhasItens) {
      ImprimeRodapeCertificadoPravento(e);
      e.L = e.F;
      e.Escreve(P, 140, "CONTINUA...");
      NovaPagina(e);
    }
    cert::ImprimeTextosItem(e, item);
    const std::string validade = forms::Trim(cert::Campo(janela, "producao_validade_produto"));
    if ((*janela)->CheckBox1->isChecked() && !validade.empty()) {
      e.L += 1;
      e.Escreve(
          e.L, 12,
          validade + RepeteCaractere(
                         '*', kLarguraLinha - static_cast<int>(QString::fromStdString(validade).size())));
    }
    P = e.L;
    cert::ConcluiItem(e);
  }
  std::string texto = JuntaLinhas(forms::Trim((*janela)->Memo1->Text()));
  if (!forms::Trim(texto).empty()) texto = "OBS: " + texto;
  QString resto = QString::fromStdString(texto);
  while (!resto.isEmpty()) {
    if (e.L - e.F >= kLinhasItens) {
      ImprimeRodapeCertificadoPravento(e);
      e.Escreve(e.L, 140, "CONTINUA...");
      e.L = e.F;
      NovaPagina(e);
    }
    QString fatia = resto.left(kLarguraLinha);
    resto.remove(0, kLarguraLinha);
    if (fatia.size() < kLarguraLinha) fatia += QString(kLarguraLinha - fatia.size(), QChar('*'));
    e.Escreve(e.L, 12, fatia.toStdString());
    e.L += 1;
  }
  cert::CompletaComAsteriscos(e, kLarguraLinha, 12);
  ImprimeRodapeCertificadoPravento(e);
}
