#include "printing/common/PassosGuia.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

#include "base/U_VESKA.h"
#include "db/TQuery.h"
#include "forms/NumEdit.h"
#include "peripherals/Rotinas.h"
#include "printing/common/U_CertificadoInspecao.h"

namespace guia {

bool MetodoC() {
  const db::Variant metodo = LeConfiguracao("calculo_faturamento");
  return !metodo.IsNull() && metodo.AsString() == "METODO_C";
}

std::string Transfere(TF_CertificadoInspecao** janela, QLineEdit* J::*edt, const std::string& valor) {
  return (*janela)->CheckBox2->isChecked() ? cert::TextoEdit(janela, edt) : valor;
}

std::string Origem(TF_CertificadoInspecao** janela) {
  if ((*janela)->CheckBox2->isChecked()) return cert::TextoEdit(janela, &J::edtEstabelecimentoOrigem);
  return cert::EstabelecimentoOrigem(janela);
}

std::string Temperatura(TF_CertificadoInspecao** janela) {
  return cert::TextoEdit(janela, &J::edGrau1) + " " + cert::TextoEdit(janela, &J::edGrau2);
}

std::string TextoPeso(double peso) {
  return AlinhaDireita(forms::FormatFloat(",0.000", peso), 15);
}

std::string TextoQuantidade(double quantidade, const std::string& mascara, int largura) {
  return AlinhaDireita(forms::FormatFloat(mascara, quantidade), largura);
}

void ImprimeViasSempre(const cert::Execucao& e, int linha, int coluna) {
  e.Escreve(linha, coluna, forms::FormatFloat("00", e.Janela().edVias->Value()));
}

std::string Cidade(TF_CertificadoInspecao** janela, const std::string& sufixo, int largura) {
  return AlinhaDireita(cert::Campo(janela, "CIDADE") + sufixo, largura);
}

std::vector<std::string> LinhasMemo(TF_CertificadoInspecao** janela) {
  return (*janela)->Memo1->Lines();
}

std::string Notas(TF_CertificadoInspecao** janela) {
  return cert::EscolheTextoSimples(janela, &J::edit_notas, cert::Campo(janela, "NOTAS"));
}

std::string ConsignatarioRodape(const cert::Execucao& e, int corte) {
  const std::string edit = cert::TextoEdit(e.janela, &J::edit_consignatario);
  if (edit.empty()) return e.consignatario;
  return corte > 0 ? cert::Copia(edit, corte) : edit;
}

std::string DestinoRodape(TF_CertificadoInspecao** janela) {
  return cert::EscolheTextoSimples(janela, &J::edit_destino, cert::Campo(janela, "DESTINO"));
}

bool QuebraPaginaGuia(cert::Execucao& e, int colunaContinua, int linhasNecessarias) {
  const bool cheia = linhasNecessarias <= 1 ? e.L - e.F == e.N : e.L - e.F > e.N - linhasNecessarias;
  if (!cheia) return false;
  cert::SaltaPaginaItens(e, colunaContinua);
  e.Janela().SomaQuantidade = 0;
  e.Janela().SomaPeso = 0;
  return true;
}

std::string TextoObservacao(TF_CertificadoInspecao** janela, bool somenteMemo1) {
  if (!somenteMemo1) return cert::TextoObservacao(janela, {});
  std::string texto = JuntaLinhas(forms::Trim((*janela)->Memo1->Text()));
  if (!forms::Trim(texto).empty()) texto = "OBS: " + texto;
  return texto;
}

void LinhaAsteriscos(cert::Execucao& e, int largura, int coluna) {
  if (LinhasMemo(e.janela).empty() && e.L - e.F == e.N) return;
  QuebraPaginaGuia(e, 0);
  if (e.L == e.F) return;
  e.Escreve(e.L, coluna, RepeteCaractere(u'*', largura), cert::kFonteData);
  e.L += 1;
}

void ObservacaoLinhas(cert::Execucao& e, int coluna) {
  const std::vector<std::string> linhas = LinhasMemo(e.janela);
  for (size_t i = 0; i < linhas.size(); ++i) {
    QuebraPaginaGuia(e, 0);
    if (i == 0 || e.L == e.F) e.Escreve(e.L, coluna, "OBS : ", cert::kFonteData);
    e.Escreve(e.L, coluna, "      " + linhas[i], cert::kFonteData);
    e.L += 1;
  }
}

void ListaSIF(cert::Execucao& e, int linha, bool metodoC, int colunaRotulo, int colunaLista,
              int colunaListaOutro, int* deslocamentoJanela) {
  db::TQuery& sif = e.Janela().Q_SIF;
  sif.Close();
  sif.Open();
  if (metodoC) e.Escreve(linha, colunaRotulo, "S.I.F.");
  const int antes = e.D;
  const int antesJanela = deslocamentoJanela ? *deslocamentoJanela : 0;
  // The offset is given back whatever happens while the list prints.
  struct Restaura {
    cert::Execucao& e;
    int antes;
    int* janela;
    int antesJanela;
    ~Restaura() {
      e.D = antes;
      if (janela) *janela = antesJanela;
    }
  } restaura{e, antes, deslocamentoJanela, antesJanela};
  for (sif.First(); !sif.Eof(); sif.Next()) {
    const std::string numero = sif.FieldByName("SIF").AsString();
    if (metodoC)
      e.Escreve(linha, colunaLista, " " + numero);
    else
      e.Escreve(linha, colunaListaOutro, "," + numero);
    e.D += 5;
    if (deslocamentoJanela) *deslocamentoJanela += 5;
  }
}

void ObservacaoPedido(const cert::Execucao& e, int linha, int coluna) {
  QString texto = QString::fromStdString(cert::ObservacaoCertificado(e.janela));
  if (QString::fromStdString(forms::Trim(texto.toStdString())).isEmpty()) return;
  TF_CertificadoInspecao** j = e.janela;
  e.Escreve(linha, coluna, RemoveQuebrasLinha(j, forms::Trim(texto.left(82).toStdString())));
  texto.remove(0, 82);
  if (!forms::Trim(texto.toStdString()).empty())
    e.Escreve(linha + 1, coluna, RemoveQuebrasLinha(j, forms::Trim(texto.left(82).toStdString())));
}

void LeCabecalho(cert::Execucao& e, Cabecalho cabecalho) {
  TF_CertificadoInspecao** j = e.janela;
  switch (cabecalho) {
    case Cabecalho::Completo:
      e.consignatario = cert::EscolheTextoAparado(j, &J::edit_consignatario, "CONSIGNATARIO");
      e.remetente = cert::EscolheTextoAparado(j, &J::edit_remetente, "REMETENTE");
      e.embarcador = cert::EscolheTextoAparado(j, &J::edit_embarcador, "EMBARCADOR");
      e.dataEmissao = cert::DataEmissao(j);
      break;
    case Cabecalho::Colunas:
      e.consignatario = cert::Campo(j, "CONSIGNATARIO");
      break;
    case Cabecalho::EditConsignatario:
      e.consignatario = cert::EscolheTextoAparado(j, &J::edit_consignatario, "CONSIGNATARIO");
      break;
    case Cabecalho::EditAparado: {
      const std::string aparado = forms::Trim(cert::TextoEdit(j, &J::edit_consignatario));
      e.consignatario = aparado.empty() ? cert::Campo(j, "CONSIGNATARIO") : aparado;
      break;
    }
  }
  e.destino = cert::Campo(j, "DESTINO");
}

namespace {

void Inicia(cert::Execucao& e, int F, int N, Cabecalho cabecalho) {
  e.F = F;
  e.N = N;
  e.L = F;
  e.D = 0;
  e.somaQuantidade = 0;
  e.somaPeso = 0;
  // The window's sums are this guide's from the start: an earlier print's totals never reach
  // the footer of a guide without rows.
  e.Janela().SomaQuantidade = 0;
  e.Janela().SomaPeso = 0;
  e.Janela().Q_RelatorioFrig.First();
  LeCabecalho(e, cabecalho);
  if (!e.Janela().Q_RelatorioFrig.IsEmpty())
    cert::GravaDocumentoLoteEntrada(e.janela, cert::VarianteGravacao::PorDocumento);
}

}  // namespace

void ImprimeGuiaFatiada(TF_CertificadoInspecao** janela, const GuiaFatiada& guia) {
  if (guia.verificaComestivel)
    cert::VerificaProdutoComestivel(janela, cert::EscopoComestivel::ListaPedidos, "/*PRG#8637*/");
  cert::Execucao e(janela);
  Inicia(e, guia.F, guia.N, guia.cabecalho);
  e.rodape = [&e, &guia] { guia.rodape(e); };
  db::TQuery& q = e.Janela().Q_RelatorioFrig;
  while (!q.Eof()) {
    QuebraPaginaGuia(e, guia.colunaContinua, guia.linhaValidade ? 2 : 1);
    cert::ImprimeTextosItem(e, guia.item);
    if (guia.linhaValidade && e.Janela().CheckBox1->isChecked()) {
      const std::string validade = forms::Trim(q.FieldByName("producao_validade_produto").AsString());
      if (!validade.empty()) {
        e.L += 1;
        QString linha = QString::fromStdString(validade);
        if (linha.size() < guia.larguraFatia) linha += QString(guia.larguraFatia - linha.size(), QChar('*'));
        e.Escreve(e.L, guia.colunaFatia, linha.toStdString());
      }
    }
    cert::ConcluiItem(e);
  }
  const std::string observacao = TextoObservacao(janela, guia.somenteMemo1);
  cert::LayoutObservacao fatias;
  fatias.largura = guia.larguraFatia;
  fatias.coluna = guia.colunaFatia;
  cert::ImprimeFatias(e, observacao, fatias, guia.colunaContinua);
  cert::CompletaComAsteriscos(e, guia.larguraFatia, guia.colunaFatia);
  guia.rodape(e);
}

void ImprimeGuiaLinhas(TF_CertificadoInspecao** janela, const GuiaLinhas& guia) {
  cert::Execucao e(janela);
  Inicia(e, guia.F, guia.N, guia.cabecalho);
  e.rodape = [&e, &guia] { guia.rodape(e); };
  while (!e.Janela().Q_RelatorioFrig.Eof()) {
    QuebraPaginaGuia(e, 0);
    cert::ImprimeItem(e, guia.item);
  }
  LinhaAsteriscos(e, guia.larguraEstrelas, guia.colunaEstrelas);
  ObservacaoLinhas(e, guia.colunaObservacao);
  guia.rodape(e);
}

bool UsaRodapeProprio(TF_CertificadoInspecao** janela) {
  db::TQuery& q = (*janela)->Q_Verifica_Imprime_Dados;
  return q.FieldByName("IMPRIME_DADOS_CERTIFICADO").AsFloat() != 1 ||
         q.FieldByName("SOMA_FRETE_NOTA").AsFloat() != 0;
}

}  // namespace guia
