#pragma once
// The steps the certificate routines (and the transit guides) share, each with the values a
// client's form varies: the edible check, the batch document stamp, the choice of a printed text,
// the item row with its page sums, the page break, the observation block, the star fill, the
// issue date, the copies and the seal time.
//
// A routine keeps the working values of its run in an Execucao: the current line L, the first
// item line F, the item lines a page N, the column offset D, the page sums and the document's
// texts. Every step reaches the window through the host's variable, at each use.
#include <cstdint>
#include <functional>
#include <string>

#include "forms/core/SysUtils.h"
#include "hostwindows/TF_CertificadoInspecao.h"
#include "printing/common/Composicao.h"

class QLineEdit;

namespace cert {

// Font flags of most texts and of the parts of the issue date.
constexpr uint16_t kFonte = 64;
constexpr uint16_t kFonteData = 16;

// A text in composed form: a letter followed by combining accents (as text pasted from some
// documents has it) becomes the accented letter, one character, as the form prints it. The
// observations are read so, like the window's memos give theirs.
std::string Composto(const std::string& texto);
// OBSERVACAO_CERTIFICADO of the report query's current row, in composed form.
std::string ObservacaoCertificado(TF_CertificadoInspecao** janela);

// The first n characters of a text (n counted as the helpers of Rotinas count).
std::string Copia(const std::string& texto, int n);
// Carriage returns and line feeds among the first n characters (n = trimmed length) become blanks.
std::string TrocaQuebrasLinha(const std::string& texto);

// --- edible check
enum class EscopoComestivel {
  ListaPedidos,  // the orders under key 0 of the scratch key list
  Pedido         // SEQUENCIAL_PEDIDO of the report query's current row
};
// The first line of the list-scope statement carries the routine's program number.
std::string PrimeiraLinhaComestivel(const std::string& programa);  // "/*PRG#8992*/"
// 1 when an edible product is among the rows, else COMESTIVEL of the first row (the statement
// asks for no order, so this keeps the result independent of the rows' order). Without rows: "Não há produtos
// para imprimir!" as an error message and the silent abort. The order-scope statement carries
// `programaPedido` after its SELECT when one is given.
int VerificaProdutoComestivel(TF_CertificadoInspecao** janela, EscopoComestivel escopo,
                              const std::string& programa = "/*PRG#8992*/",
                              const std::string& programaPedido = "");

// --- batch document stamp
enum class VarianteGravacao {
  PorDocumento,  // the batches of the orders under key 0
  PorItem        // the batches of the current row's order and product
};
// "G" when the radio group's item 0 ("Guia de Trânsito") is selected, else "C".
std::string TipoDocumento(TF_CertificadoInspecao** janela);
// Program-number comments some routines carry after "SELECT" and after "UPDATE".
struct ComentariosGravacao {
  std::string select;
  std::string update;
};
void GravaDocumentoLoteEntrada(TF_CertificadoInspecao** janela, VarianteGravacao variante,
                               const ComentariosGravacao& comentarios = {});

// --- choice of a printed text
// Trimmed test: the edit's text as typed when its trimmed text is not empty, else the field of
// the report query's current row.
std::string EscolheTextoAparado(TF_CertificadoInspecao** janela, QLineEdit* TF_CertificadoInspecao::*edit,
                                const std::string& campo);
// Plain test: the edit's text when it is not empty (blanks count), else the fallback.
std::string EscolheTextoSimples(TF_CertificadoInspecao** janela, QLineEdit* TF_CertificadoInspecao::*edit,
                                const std::string& alternativa);
std::string TextoEdit(TF_CertificadoInspecao** janela, QLineEdit* TF_CertificadoInspecao::*edit);
std::string Campo(TF_CertificadoInspecao** janela, const std::string& campo);
// Origin fallback: ESTABELECIMENTO_ORIGEM when not empty, else MARCA, " - S.I.F ", SIF.
std::string EstabelecimentoOrigem(TF_CertificadoInspecao** janela);

// --- the run of one routine
struct Execucao {
  explicit Execucao(TF_CertificadoInspecao** j,
                    mp::TRDprint TF_CertificadoInspecao::*componente = &TF_CertificadoInspecao::RDprint1)
      : janela(j), impressora(componente) {}

  TF_CertificadoInspecao** janela;
  mp::TRDprint TF_CertificadoInspecao::*impressora;
  int L = 0;  // current line
  int F = 0;  // first item line
  int N = 0;  // item lines a page
  int D = 0;  // column offset
  double somaQuantidade = 0;
  double somaPeso = 0;
  std::string consignatario;  // document consignee as chosen (uncut)
  std::string remetente;
  std::string embarcador;
  std::string destino;
  forms::TDateTime dataEmissao = 0;
  // The routine's footer block.
  std::function<void()> rodape;

  TF_CertificadoInspecao& Janela() const { return **janela; }
  mp::TRDprint& Impressora() const { return (**janela).*impressora; }
  // EscreveTextoFormatado on the routine's component at (linha, D + coluna), colour none, through
  // the page being composed (Composicao.h); EscreveAjustado for a text kept within its box already.
  void Escreve(int linha, int coluna, const std::string& texto, uint16_t flags = kFonte) const;
  void EscreveAjustado(int linha, int coluna, const std::string& texto, uint16_t flags = kFonte) const;
};

struct LayoutItem {
  int colunaDescricao = 7;
  int colunaPeso = 75;
  int colunaQuantidade = 95;
  int colunaNatureza = 120;
  int larguraPeso = 15;
  int larguraQuantidade = 9;
  std::string mascaraPeso = ",0.000";
  std::string mascaraQuantidade = ",0.00";
  uint16_t flags = kFonte;
};
// One item row on line L, the page sums, the next row, L + 1, the hand-over of the document
// consignee and destination and the page sums, and AtualizaConsignatarioDestino.
void ImprimeItem(Execucao& e, const LayoutItem& layout = {});
// The two halves of ImprimeItem: the four texts on line L; then the sums, the next row, L + 1,
// the hand-over and AtualizaConsignatarioDestino.
void ImprimeTextosItem(const Execucao& e, const LayoutItem& layout = {});
void ConcluiItem(Execucao& e);

// When L - F = N: the footer, "CONTINUA..." on the line the footer leaves, L := F, a new page and
// the page sums at 0. Returns whether the page was broken.
bool QuebraPagina(Execucao& e, int colunaContinua = 125);
// The break itself, without the test; a column of 0 prints no "CONTINUA...".
void SaltaPaginaItens(Execucao& e, int colunaContinua);

struct LayoutObservacao {
  std::string prefixo = "OBS: ";
  int largura = 130;
  int coluna = 7;
  uint16_t flags = kFonte;
};
// edObsGeral, Memo1 and DBMemo1 trimmed and joined with one blank between them (also where a
// form's rule joins them with none, which glued the last word of one to the first of the next),
// JuntaLinhas, the prefix, and slices of the width filled with '*', one a line, each after the
// page-break check.
std::string TextoObservacao(TF_CertificadoInspecao** janela, const LayoutObservacao& layout = {});
void ImprimeObservacao(Execucao& e, const LayoutObservacao& layout = {}, int colunaContinua = 125);
// The slices of a ready text, each after the page-break check.
void ImprimeFatias(Execucao& e, const std::string& texto, const LayoutObservacao& layout, int colunaContinua);

// The width's stars at the column on every remaining line of the item area.
void CompletaComAsteriscos(Execucao& e, int largura = 130, int coluna = 7, uint16_t flags = kFonte);

// The issue date: edit_data_emissao when greater than 0, else today.
forms::TDateTime DataEmissao(TF_CertificadoInspecao** janela);
// Day "DD", month name and year ("YY" or "YYYY") of the issue date on one line.
void ImprimeDataEmissao(const Execucao& e, int linha, int colunaDia, int colunaMes, int colunaAno,
                        const std::string& mascaraAno = "YY", uint16_t flags = kFonteData);
// The same for any date.
void ImprimeData(const Execucao& e, forms::TDateTime data, int linha, int colunaDia, int colunaMes,
                 int colunaAno, const std::string& mascaraAno = "YY", uint16_t flags = kFonteData);
// The value of edVias with the mask "00", only when greater than 0.
void ImprimeVias(const Execucao& e, int linha, int coluna, uint16_t flags = kFonte);
// The seal time in the long time format, only when it is not 0.
void ImprimeHoraLacre(const Execucao& e, int linha, int coluna, uint16_t flags = kFonte);

}  // namespace cert
