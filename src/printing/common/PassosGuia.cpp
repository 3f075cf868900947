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

namespace {

// The columns of the texts of a SIF line after a text of `fimTexto` (its last column; 0 for none):
// the heading's, then each number's; the last column the list reaches is the last value.
std::vector<int> ColunasSIF(const LinhaSIF& l, const std::vector<std::string>& numeros, int fimTexto,
                            int* fimLista) {
  std::vector<int> colunas;
  int fim = fimTexto;
  if (l.colunaRotulo > 0) {
    const int coluna = l.colunaRotulo <= fim + 1 ? fim + 2 : l.colunaRotulo;
    colunas.push_back(coluna);
    fim = coluna + 5;  // "S.I.F."
  }
  const int antes = l.separador == " " ? 1 : 0;  // a blank before the number is the gap itself
  for (size_t k = 0; k < numeros.size(); ++k) {
    int coluna = l.colunaLista + 5 * static_cast<int>(k);
    if (coluna + antes <= fim) coluna = fim + 1;
    colunas.push_back(coluna);
    fim = coluna + static_cast<int>(QString::fromStdString(l.separador + numeros[k]).size()) - 1;
  }
  *fimLista = fim;
  return colunas;
}

// The last column a text reaches at its column (0 for a text of blanks).
int FimTexto(int coluna, const std::string& texto) {
  const std::string aparado = forms::TrimRight(texto);
  if (forms::Trim(aparado).empty()) return 0;
  return coluna + static_cast<int>(QString::fromStdString(aparado).size()) - 1;
}

}  // namespace

void ImprimeLinhaSIF(const cert::Execucao& e, const LinhaSIF& l) {
  db::TQuery& sif = e.Janela().Q_SIF;
  sif.Close();
  sif.Open();
  std::vector<std::string> numeros;
  for (sif.First(); !sif.Eof(); sif.Next()) numeros.push_back(sif.FieldByName("SIF").AsString());
  std::string texto = l.colunaTexto > 0 ? l.texto : std::string();
  int fimLista = 0;
  std::vector<int> colunas = ColunasSIF(l, numeros, FimTexto(l.colunaTexto, texto), &fimLista);
  // One blank before the next text: the text gives way, never a number.
  if (l.limite > 0 && fimLista > l.limite - 2 && (l.colunaRotulo > 0 || !numeros.empty())) {
    const int largura = static_cast<int>(QString::fromStdString(forms::TrimRight(texto)).size());
    for (int n = largura - 1; n >= 0 && fimLista > l.limite - 2; --n) {
      texto = cert::CortaTexto(l.texto, n);
      colunas = ColunasSIF(l, numeros, FimTexto(l.colunaTexto, texto), &fimLista);
    }
  }
  // The text is cut before the next text as every text is; the list stands as laid out here.
  if (l.colunaTexto > 0) e.Escreve(l.linha, l.colunaTexto, texto);
  // What still reaches the next text (more numbers than the line holds) is left out whole.
  auto cabe = [&](int coluna, const std::string& t) {
    return l.limite == 0 || FimTexto(coluna, t) <= l.limite - 2;
  };
  size_t c = 0;
  if (l.colunaRotulo > 0) {
    if (cabe(colunas[c], "S.I.F.")) e.EscreveAjustado(l.linha, colunas[c], "S.I.F.");
    ++c;
  }
  for (const std::string& numero : numeros) {
    if (cabe(colunas[c], l.separador + numero)) e.EscreveAjustado(l.linha, colunas[c], l.separador + numero);
    ++c;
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
