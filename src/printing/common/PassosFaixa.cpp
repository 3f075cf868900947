#include "printing/common/PassosFaixa.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

#include "db/TQuery.h"
#include "forms/NumEdit.h"
#include "peripherals/Rotinas.h"
#include "printing/common/U_CertificadoInspecao.h"

namespace faixa {

namespace {

using J = TF_CertificadoInspecao;

std::string Transfere(const Corrida& c, QLineEdit* J::*edt, const std::string& valor) {
  return c.e.Janela().CheckBox2->isChecked() ? cert::TextoEdit(c.e.janela, edt) : valor;
}

void Escreve(const Corrida& c, Pos p, const std::string& texto) {
  c.e.Escreve(p.linha, p.coluna, texto);
}

// Cuts the first slice off the observation and places it on line L.
void ImprimeFatia(Corrida& c) {
  QString resto = QString::fromStdString(c.observacao);
  const std::string fatia = forms::Trim(resto.left(c.rotina.larguraFatia).toStdString());
  resto.remove(0, c.rotina.larguraFatia);
  c.observacao = resto.toStdString();
  c.e.Escreve(c.e.L, c.rotina.colunaFatia, RemoveQuebrasLinha(c.e.janela, fatia));
  c.e.L += 1;
}

void ImprimeRiscado(Corrida& c) {
  c.e.Escreve(c.e.L, c.rotina.colunaFatia, RepeteCaractere(u'x', c.rotina.larguraFatia));
  c.e.L += 1;
}

void Rodape(Corrida& c, TipoRodape tipo) {
  ImprimeRodape(c, c.rotina.posicoes(c, tipo));
}

// The footer of the full page, the first item line of a new page and the page sums at 0.
void QuebraPagina(Corrida& c, TipoRodape tipo) {
  Rodape(c, tipo);
  c.e.L = c.e.F;
  cert::SaltaPagina(c.e.Impressora());
  c.e.somaQuantidade = 0;
  c.e.somaPeso = 0;
}

// Fills the rest of the page: crossed-out lines down to E, then slices; once the observation is
// used up the lines below are left empty.
void CompletaPagina(Corrida& c) {
  cert::Execucao& e = c.e;
  while (e.L - e.F < e.N) {
    if (e.L <= c.E)
      ImprimeRiscado(c);
    else
      ImprimeFatia(c);
  }
}

// B lines for the observation at the foot of the item area; E is the line above them.
void DimensionaFaixa(Corrida& c) {
  c.B = LinhasFaixa(c.observacao, c.rotina.larguraFatia);
  c.E = c.e.F + c.e.N - 1 - c.B;
}

}  // namespace

MedidasLeiaute Medidas(int F, int N, int colunaDescricao, int colunaPeso, int colunaQuantidade,
                       int colunaNatureza) {
  MedidasLeiaute m;
  m.F = F;
  m.N = N;
  m.item.colunaDescricao = colunaDescricao;
  m.item.colunaPeso = colunaPeso;
  m.item.colunaQuantidade = colunaQuantidade;
  m.item.colunaNatureza = colunaNatureza;
  m.item.larguraPeso = 15;
  m.item.larguraQuantidade = 10;
  return m;
}

std::function<PosicoesRodape(const Corrida&, TipoRodape)> PorLeiaute(const PosicoesRodape& comestivel,
                                                                     const PosicoesRodape& naoComestivel) {
  return [comestivel, naoComestivel](const Corrida& c, TipoRodape) {
    return c.leiaute == Leiaute::Comestivel ? comestivel : naoComestivel;
  };
}

int LinhasFaixa(const std::string& observacao, int largura) {
  const auto n = static_cast<int>(QString::fromStdString(observacao).size());
  const int linhas = (n + largura - 1) / largura;
  return linhas < kLinhasFaixa ? linhas : kLinhasFaixa;
}

std::string Observacao(TF_CertificadoInspecao** janela, bool aparaMemo) {
  const std::string memo = (*janela)->Memo1->Text();
  return forms::Trim((aparaMemo ? forms::Trim(memo) : memo) + " " + cert::ObservacaoCertificado(janela));
}

void ImprimeRodape(const Corrida& c, const PosicoesRodape& p) {
  const cert::Execucao& e = c.e;
  TF_CertificadoInspecao** janela = e.janela;
  J& w = e.Janela();
  const RegrasRodape& regras = c.rotina.regras;
  double imprimeDados = 0;
  if (regras.leImprimeDados)
    imprimeDados = w.Q_Verifica_Imprime_Dados.FieldByName("IMPRIME_DADOS_CERTIFICADO").AsFloat();

  Escreve(c, p.notas, cert::EscolheTextoSimples(janela, &J::edit_notas, cert::Campo(janela, "NOTAS")));
  Escreve(c, p.serie, cert::TextoEdit(janela, &J::edSerie));
  Escreve(c, p.peso, AlinhaDireita(forms::FormatFloat(",0.000", e.somaPeso), 15));
  Escreve(c, p.quantidade, AlinhaDireita(forms::FormatFloat(",0.00", e.somaQuantidade), 10));
  const std::string grau = cert::TextoEdit(janela, &J::edGrau1);
  if (grau != "0") Escreve(c, p.graus, grau + " " + cert::TextoEdit(janela, &J::edGrau2));
  Escreve(c, p.embarque, Transfere(c, &J::edtPontoEmbarque, cert::Campo(janela, "PONTO_EMBARQUE")));
  Escreve(c, p.remetente, Transfere(c, &J::edtRemetente, e.remetente));
  Escreve(c, p.marca, Transfere(c, &J::edtMarca, cert::Campo(janela, "MARCA")));
  // An edit holding only blanks counts as empty: the consignee then prints as when none is typed.
  const std::string consignatario = cert::TextoEdit(janela, &J::edit_consignatario);
  const auto corta = [&](const std::string& t) {
    return regras.corteConsignatario > 0 ? cert::Copia(t, regras.corteConsignatario) : t;
  };
  if (!forms::Trim(consignatario).empty())
    Escreve(c, p.consignatarioEdit, corta(consignatario));
  else if (w.ImprimeDiversos)
    Escreve(c, p.consignatario, "DIVERSOS");
  else
    Escreve(c, p.consignatario, corta(e.consignatario));
  std::string origem;
  if (w.CheckBox2->isChecked())
    origem = cert::TextoEdit(janela, &J::edtEstabelecimentoOrigem);
  else if (!cert::Campo(janela, "ESTABELECIMENTO_ORIGEM").empty())
    origem = cert::Campo(janela, "ESTABELECIMENTO_ORIGEM");
  else if (regras.origemEdtSIF && !forms::Trim(cert::TextoEdit(janela, &J::EdtSIF)).empty())
    origem = "SIF - " + cert::TextoEdit(janela, &J::EdtSIF);
  else
    origem = "SIF - " + cert::Campo(janela, "SIF");
  Escreve(c, p.origem, origem);
  Escreve(c, p.embarcador, Transfere(c, &J::edtEmbarcador, e.embarcador));
  Escreve(c, p.veiculo, "ROD: " + cert::Campo(janela, regras.campoPlacas));
  const std::string destino = cert::TextoEdit(janela, &J::edit_destino);
  if (!destino.empty())
    Escreve(c, p.destinoEdit, destino);
  else
    Escreve(c, p.destino, w.ImprimeDiversos ? "DIVERSOS" : cert::Campo(janela, "DESTINO"));
  if (w.VizuviDateTimeEdit3->Time() == 0 && !regras.horaLacreZero.empty())
    Escreve(c, p.horaLacre, regras.horaLacreZero);
  else
    cert::ImprimeHoraLacre(e, p.horaLacre.linha, p.horaLacre.coluna);
  Escreve(c, p.lacre, cert::Campo(janela, "NUMERO_LACRE"));
  cert::ImprimeVias(e, p.vias.linha, p.vias.coluna);
  Escreve(c, p.cidade, AlinhaDireita(w.Q_Empresa.FieldByName("CIDADE").AsString(), 30));
  forms::TDateTime data = e.dataEmissao;
  if (regras.data == DataRodape::EmissaoSeImprimeDados && imprimeDados != 1) data = forms::Date();
  Escreve(c, p.dia, forms::FormatDateTime("DD", data));
  Escreve(c, p.mes, NomeMes(static_cast<uint8_t>(DecodificaDataHora(data).Mes)));
  Escreve(c, p.ano, forms::FormatDateTime(regras.mascaraAno, data));
}

void Imprime(TF_CertificadoInspecao** janela, const Rotina& rotina) {
  if (rotina.configuraAntes) rotina.configuraAntes(**janela);
  const int comestivel = cert::VerificaProdutoComestivel(janela, cert::EscopoComestivel::Pedido, "",
                                                         rotina.comentarioComestivel);
  if (rotina.configuraDepois) rotina.configuraDepois(**janela);
  Corrida c(janela, rotina);
  c.leiaute = comestivel == 1 ? Leiaute::Comestivel : Leiaute::NaoComestivel;
  cert::Execucao& e = c.e;
  e.F = c.Medidas().F;
  e.N = c.Medidas().N;
  e.D = rotina.D;
  e.L = e.F;
  db::TQuery& q = (*janela)->Q_RelatorioFrig;
  q.First();
  e.consignatario = cert::EscolheTextoAparado(janela, &J::edit_consignatario, "CONSIGNATARIO");
  e.embarcador = cert::EscolheTextoAparado(janela, &J::edit_embarcador, "EMBARCADOR");
  e.remetente = cert::EscolheTextoAparado(janela, &J::edit_remetente, "REMETENTE");
  const forms::TDateTime dataEdit = (*janela)->edit_data_emissao->Date();
  if (dataEdit > 0)
    e.dataEmissao = dataEdit;
  else if (rotina.dataSemEdit == DataSemEdit::Hoje)
    e.dataEmissao = forms::Date();
  else
    e.dataEmissao = q.FieldByName("DATA_EMISSAO").AsDateTime();
  if (rotina.ajustaTextos) rotina.ajustaTextos(c);
  c.observacao = Observacao(janela, rotina.aparaMemo);
  DimensionaFaixa(c);

  // Rows. The first page keeps its last B lines for the observation: once the rows leave exactly
  // B lines free, the observation fills them, and the next row opens a new page. An observation
  // longer than the band goes on over continuation pages before that row, B lines a page below
  // crossed-out lines, so the first page's copy is printed whole as the last page's is.
  bool paginaContinuacao = false;  // the full page holds observation only
  while (!q.Eof()) {
    c.C += 1;
    cert::GravaDocumentoLoteEntrada(janela, cert::VarianteGravacao::PorItem, rotina.gravacao);
    if (e.L - e.F == e.N) {
      QuebraPagina(c, paginaContinuacao ? TipoRodape::Continuacao : TipoRodape::Pagina);
      paginaContinuacao = false;
    }
    cert::ImprimeTextosItem(e, c.Medidas().item);
    e.somaQuantidade += q.FieldByName("QUANTIDADE").AsFloat();
    e.somaPeso += q.FieldByName("PESO").AsFloat();
    q.Next();
    e.L += 1;
    AtualizaConsignatarioDestino(janela);
    if (c.B > 0 && c.C == e.N - c.B) {
      while (!c.observacao.empty() && e.L - e.F < e.N) ImprimeFatia(c);
      // After the last row the closing loop below carries the rest.
      while (!c.observacao.empty() && !q.Eof()) {
        QuebraPagina(c, TipoRodape::Continuacao);
        c.E = e.F + e.N - 1 - c.B;
        CompletaPagina(c);
        paginaContinuacao = true;
      }
    }
  }

  // The last page: its observation comes from the last row, unless it has just been placed after
  // that row. A band left without lines (an empty observation on the first row) is sized now.
  if (!(c.B > 0 && c.C == e.N - c.B)) {
    c.observacao = Observacao(janela, rotina.aparaMemo);
    if (c.B == 0) DimensionaFaixa(c);
  }
  // With observation text left, B is at least 1: every page takes a slice, so the loop ends.
  while (!c.observacao.empty() || e.L - e.F < e.N) {
    if (e.L - e.F >= e.N) {
      QuebraPagina(c, TipoRodape::Continuacao);
      c.E = e.F + e.N - 1 - c.B;
    }
    if (e.L - e.F < e.N && e.L <= c.E) ImprimeRiscado(c);
    if (e.L - e.F < e.N && e.L > c.E) ImprimeFatia(c);
  }
  Rodape(c, TipoRodape::Final);
}

}  // namespace faixa
