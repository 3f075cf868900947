#pragma once
// The band routines: certificates and transit guides printed on long forms whose observation takes
// a band of B lines reserved at the foot of the item area, every free item line being crossed out
// with a run of x.
//
// One engine runs them all: the edible check of the report query's current order (it chooses the
// edible or the inedible layout), the document's texts from the first row, the batch stamp of
// every row's order and product, one item line per row with page sums, the observation placed in
// the band on the first page once the rows leave exactly B lines free and again at the foot of the
// last page, the crossed-out lines, the page breaks and the footer block of every page. A routine
// is a Rotina: a table of constants and a few hooks.
//
// The band holds at most kLinhasFaixa lines and is sized from the observation it prints; what does
// not fit goes on over further pages, B lines a page below crossed-out lines, and never reaches the
// footer lines, so a call always ends. The first page's copy goes on so too, before the next row,
// so every copy is printed whole.
#include <functional>
#include <string>

#include "printing/common/PassosCertificado.h"

namespace faixa {

// The most lines a band reserves.
constexpr int kLinhasFaixa = 8;

enum class Leiaute { Comestivel, NaoComestivel };
// Page footer (a page of rows is full), continuation footer (the observation fills a page) and
// the closing footer of the last page.
enum class TipoRodape { Pagina, Continuacao, Final };

struct Pos {
  int linha = 0;
  int coluna = 0;
};

// The positions of the footer block's texts, in the order they are placed. The consignee and the
// destination have one position when they come from their edit and another for "DIVERSOS" or the
// document's value (the same on most forms).
struct PosicoesRodape {
  Pos notas, serie, peso, quantidade, graus;
  Pos embarque, remetente;
  Pos marca, consignatarioEdit, consignatario;
  Pos origem, embarcador;
  Pos veiculo, destinoEdit, destino;
  Pos horaLacre, lacre;
  Pos vias;
  Pos cidade, dia, mes, ano;
};

// The date of the place-and-date line.
enum class DataRodape {
  Emissao,               // the document's issue date
  EmissaoSeImprimeDados  // the issue date when IMPRIME_DADOS_CERTIFICADO is 1, else today
};

// How the footer block chooses its texts where the forms differ.
struct RegrasRodape {
  std::string campoPlacas = "PLACAS";  // "ROD: " and this field
  int corteConsignatario = 0;          // the consignee's first n characters ("DIVERSOS" whole); 0: whole
  std::string horaLacreZero;           // placed at the seal time's position when the time is 0
  std::string mascaraAno = "YYYY";
  bool origemEdtSIF = true;  // the origin falls back to "SIF - " + EdtSIF before "SIF - " + SIF
  DataRodape data = DataRodape::Emissao;
  bool leImprimeDados = true;  // IMPRIME_DADOS_CERTIFICADO is read before each footer block
};

// The issue date when edit_data_emissao gives none.
enum class DataSemEdit { DataEmissaoPrimeiraLinha, Hoje };

struct MedidasLeiaute {
  int F = 0;  // first item line
  int N = 0;  // item lines a page
  cert::LayoutItem item;
};

struct Corrida;

struct Rotina {
  MedidasLeiaute comestivel;
  MedidasLeiaute naoComestivel;
  int D = 0;                         // column offset of every text
  std::string comentarioComestivel;  // after SELECT of the edible check
  cert::ComentariosGravacao gravacao;
  DataSemEdit dataSemEdit = DataSemEdit::DataEmissaoPrimeiraLinha;
  bool aparaMemo = true;   // Memo1 trimmed before it is joined with OBSERVACAO_CERTIFICADO
  int larguraFatia = 120;  // characters of an observation slice and of a crossed-out line
  int colunaFatia = 8;
  RegrasRodape regras;
  // Job settings the routine writes before the edible check, and after it.
  std::function<void(TF_CertificadoInspecao&)> configuraAntes;
  std::function<void(TF_CertificadoInspecao&)> configuraDepois;
  // Changes the document's texts once they are chosen from the first row (fixed names).
  std::function<void(Corrida&)> ajustaTextos;
  // The footer's positions for a layout and a kind of footer.
  std::function<PosicoesRodape(const Corrida&, TipoRodape)> posicoes;
};

// The working values of one run.
struct Corrida {
  Corrida(TF_CertificadoInspecao** janela, const Rotina& r) : e(janela), rotina(r) {}
  cert::Execucao e;
  const Rotina& rotina;
  Leiaute leiaute = Leiaute::Comestivel;
  int C = 0;               // rows taken from the report query
  int B = 0;               // band lines
  int E = 0;               // last item line that may be crossed out
  std::string observacao;  // what is left to print

  const MedidasLeiaute& Medidas() const {
    return leiaute == Leiaute::Comestivel ? rotina.comestivel : rotina.naoComestivel;
  }
};

// A layout's item area and its item columns (PESO right-aligned in 15, QUANTIDADE in 10).
MedidasLeiaute Medidas(int F, int N, int colunaDescricao, int colunaPeso, int colunaQuantidade,
                       int colunaNatureza);
// The same footer for every kind, one for each layout.
std::function<PosicoesRodape(const Corrida&, TipoRodape)> PorLeiaute(const PosicoesRodape& comestivel,
                                                                     const PosicoesRodape& naoComestivel);

// The lines of `largura` characters a text needs, at most kLinhasFaixa.
int LinhasFaixa(const std::string& observacao, int largura);
// Memo1 (trimmed or as it is), a blank and OBSERVACAO_CERTIFICADO of the current row, trimmed.
std::string Observacao(TF_CertificadoInspecao** janela, bool aparaMemo);
// The footer block at the positions, with the page sums of the run.
void ImprimeRodape(const Corrida& c, const PosicoesRodape& p);
// Prints one document by the routine's table.
void Imprime(TF_CertificadoInspecao** janela, const Rotina& rotina);

}  // namespace faixa
