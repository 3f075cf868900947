#pragma once
// The steps the transit guides share, on top of the certificate steps: the transfer split, the
// page break of the guides, the observation in slices and in lines, the star line, the date
// line, the SIF list and the two drivers of the two-level guides (sliced style and line style).
//
// The guides run with the column offset 0 and place every text at its column as the form gives
// it (offset included); the window footers add the window's DeslocamentoColuna.
#include <functional>
#include <string>
#include <vector>

#include "printing/common/PassosCertificado.h"

namespace guia {

using J = TF_CertificadoInspecao;

// "METODO_C" is the company's invoicing method (read at each call).
bool MetodoC();

// The transfer split: with CheckBox2 ticked the transfer page's edit as typed, else the value.
std::string Transfere(TF_CertificadoInspecao** janela, QLineEdit* J::*edt, const std::string& valor);
// The origin: with CheckBox2 ticked edtEstabelecimentoOrigem, else the origin fallback.
std::string Origem(TF_CertificadoInspecao** janela);
// edGrau1, a blank and edGrau2.
std::string Temperatura(TF_CertificadoInspecao** janela);
// Totals right-aligned: ",0.000" in 15; the quantity with its mask in its width.
std::string TextoPeso(double peso);
std::string TextoQuantidade(double quantidade, const std::string& mascara = ",0.00", int largura = 9);
// edVias with "00", whatever its value.
void ImprimeViasSempre(const cert::Execucao& e, int linha, int coluna);
// CIDADE (with the suffix) right-aligned in the width.
std::string Cidade(TF_CertificadoInspecao** janela, const std::string& sufixo = "", int largura = 24);
// The lines of Memo1 (an empty memo has none).
std::vector<std::string> LinhasMemo(TF_CertificadoInspecao** janela);

// The footers' rules: notes (edit_notas when not empty, else NOTAS), consignee (edit_consignatario
// when not empty, cut to `corte` characters when given, else the document consignee) and
// destination (edit_destino when not empty, else DESTINO of the current row).
std::string Notas(TF_CertificadoInspecao** janela);
std::string ConsignatarioRodape(const cert::Execucao& e, int corte = 0);
std::string DestinoRodape(TF_CertificadoInspecao** janela);

// The page break of the guides: when the item area has fewer than `linhasNecessarias` free lines,
// the footer, "CONTINUA..." at the column (none for 0), the first item line, a new page and the
// page sums at 0, the window's too, so that a footer reading them sees the page it closes.
bool QuebraPaginaGuia(cert::Execucao& e, int colunaContinua, int linhasNecessarias = 1);

// The guide's observation text: edObsGeral, Memo1 and DBMemo1 trimmed and joined with one blank
// between them (or Memo1 alone), JuntaLinhas, "OBS: " in front when not empty.
std::string TextoObservacao(TF_CertificadoInspecao** janela, bool somenteMemo1);

// Line style: the star line closing the item rows, and the lines of Memo1 after "OBS : ".
void LinhaAsteriscos(cert::Execucao& e, int largura, int coluna);
void ObservacaoLinhas(cert::Execucao& e, int coluna);

// A footer line with the shipment's SIF numbers (Q_SIF, closed and reopened first): the text the
// list follows on the line (placed when its column is given), the heading "S.I.F." (when its
// column is given) and each number after its separator (" " or ","), 5 columns apart. They stand
// at their columns as long as what stands before them leaves these free; otherwise each goes on
// right after it (the heading one blank on), so that no number covers the text or another number.
// When the text and the list do not both fit before `limite` (the next text's column; 0 for none),
// the text is cut (CortaTexto) so that every number is printed whole; a number that still reaches
// that column (more numbers than the line holds) is left out whole. Columns are the run's (D
// added).
struct LinhaSIF {
  int linha = 0;
  int colunaTexto = 0;
  std::string texto;
  int colunaRotulo = 0;
  int colunaLista = 0;
  std::string separador = " ";
  int limite = 0;
};
void ImprimeLinhaSIF(const cert::Execucao& e, const LinhaSIF& linha);

// The order observation of the fixed-line footers: two lines of 82 characters at most.
void ObservacaoPedido(const cert::Execucao& e, int linha, int coluna);

// --- the two drivers

enum class Cabecalho {
  Completo,           // consignee, sender, shipper from the edits (not-blank rule), issue date
  Colunas,            // consignee from CONSIGNATARIO
  EditConsignatario,  // consignee from edit_consignatario (not-blank rule)
  EditAparado         // consignee: the trimmed edit_consignatario when not empty
};
// Reads the header values into the run (the destination is always DESTINO of the first row).
void LeCabecalho(cert::Execucao& e, Cabecalho cabecalho);

struct GuiaFatiada {
  int F = 12;
  int N = 12;
  cert::LayoutItem item;
  int colunaContinua = 125;
  Cabecalho cabecalho = Cabecalho::Completo;
  bool verificaComestivel = false;
  bool somenteMemo1 = false;
  int larguraFatia = 125;
  int colunaFatia = 13;
  // Pravento's validity line: the item row takes a second line.
  bool linhaValidade = false;
  std::function<void(cert::Execucao&)> rodape;
};
void ImprimeGuiaFatiada(TF_CertificadoInspecao** janela, const GuiaFatiada& guia);

struct GuiaLinhas {
  int F = 11;
  int N = 12;
  cert::LayoutItem item;
  Cabecalho cabecalho = Cabecalho::Colunas;
  int larguraEstrelas = 73;
  int colunaEstrelas = 8;
  int colunaObservacao = 6;
  std::function<void(cert::Execucao&)> rodape;
};
void ImprimeGuiaLinhas(TF_CertificadoInspecao** janela, const GuiaLinhas& guia);

// Footer choice of the guides that share ImprimeRodapeGuiaPadrao: their own footer when
// IMPRIME_DADOS_CERTIFICADO <> 1 or SOMA_FRETE_NOTA <> 0, else the shared one.
bool UsaRodapeProprio(TF_CertificadoInspecao** janela);

}  // namespace guia
