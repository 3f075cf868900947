#pragma once
// The codes of the reception record, in one place for every reception unit: reception types
// (with their radio position, labels, detail window and rules), entry modes, document types, origins
// and the three states derived from the close stamps.
#include <optional>
#include <string>
#include <vector>

namespace recepcao {

// Which window edits a reception of a type.
enum class JanelaDetalhe { Produto, RetornoEstoque, Nenhuma };

// How the document panel of a type is set up (the list's stock-control version V, the
// company's country code and the current document type decide).
enum class RegraDocumento { Transferencia, Comum, Armazenagem };

// The reception type codes as stored in tipo_recepcao.
inline constexpr char kTipoTransferencia = 'E';
inline constexpr char kTipoRetornoEstoque = 'N';
inline constexpr char kTipoTriangular = 'X';
inline constexpr char kTipoCompra = 'C';
inline constexpr char kTipoRastreado = 'R';
inline constexpr char kTipoArmazenagem = 'A';
inline constexpr char kTipoDevolucao = 'D';
inline constexpr char kTipoMaterial = 'M';

// One reception type: its code, captions and window, and every rule that differs by type.
// A rule is true only for the types that have it; an unknown code has none.
struct TipoRecepcao {
  char codigo = 0;
  int posicao = -1;                       // position on the list's radio group; -1 not offered
  const char* legenda = "";               // the radio item's caption (offered types)
  const char* rotuloLista = "";           // label the list query gives
  const char* rotuloAntesPost = "";       // label written into the row before it is posted
  const char* rotuloRelatorio = nullptr;  // label the reception report gives; nullptr: blank there
  JanelaDetalhe janela = JanelaDetalhe::Nenhuma;

  // Set-up of the product detail window.
  bool ordemCompraVisivel = false;  // purchase-order caption, edits and button
  bool ordemCompraHabilitada = false;
  bool regraAlmoxarifado = false;  // the warehouse default rule; false: edit and button disabled
  RegraDocumento documento = RegraDocumento::Comum;
  bool notaHabilitada = false;      // invoice number, its button and series
  bool romaneioHabilitado = false;  // false: edit and button disabled, the three document panels hidden
  bool destinoHabilitado = false;
  bool cabecalhoTravado = false;  // entity, date, carrier, plate, notes and entry mode disabled
  bool sifPorParametro = false;   // SIF shown (panel, item column) and required by the SIF parameters
  bool rastreado = false;         // traced pieces: hook rack, forced label printing, automatic weighing,
                                  // TSPRN, piece sequence, reel tare, server dates, no date fields
  bool procedenciaPorParametro = false;  // origin panel shown by UTILIZA_TRANSF_PROD_RASTREADO
  bool pedidoLocalExportacao = false;    // local export order panel; the save requires that order
                                         // unless the document is an invoice; products top panel
  bool entradaPeloPedido = false;    // items come from the order: entry fixed on the reader, no item added or
                                     // deleted by hand, invoice not a document choice, warehouse and
                                     // destination locked while editing
  bool armazenagem = false;          // storage looked up at set-up; read boxes fill the expected-box list
  bool pedidoLocalVenda = false;     // local sales order panel
  bool pesoPadrao = false;           // standard-weight entry offered; automatic standard weight applies
  bool produtor = false;             // producer fields, by parameter
  bool etiquetaGancheira = false;    // the hook-rack label is printed
  bool confereExpedicao = false;     // a read box must have been shipped and not received since
  bool recusaCaixaRecebida = false;  // a read box already received is refused
  bool confirmaPesoPorParametro = false;  // CONFIRMAR_PESO_TRANSFERENCIA applies
  bool localizaTransferencia = false;     // the box look-up runs as a transfer
  bool composicaoPorProduto = false;      // a plain product is split by its composition
  bool notaPorItens = false;              // invoice edits open by the entry mode and the items
  bool documentoNaConsistencia = false;   // the document is checked in the expected-box lists
  bool portaImpressora = false;           // printer port and industrialised layout shown when printing
  bool caixaOcultaNaBalanca = false;      // weighing on the scale hides the box unless by shipping list
  bool notaDeSaida = false;     // the invoice is an outgoing one: no incoming-invoice key or check, its
                                // boxes must be free, the inconsistency bands name expedition
  bool semOrdemCompra = false;  // the purchase order is never required
  bool semPlacaTransportadora = false;  // the truck weighing and the carrier are not required
  bool devolucaoPeloBoletim = false;    // made through the return bulletin only
  bool semAlmoxarifado = false;         // the warehouse is not required with items
};

// Every reception type, offered ones first in radio order.
const std::vector<TipoRecepcao>& TiposRecepcao();
const TipoRecepcao* TipoPorCodigo(const std::string& codigo);
const TipoRecepcao* TipoPorCodigo(char codigo);
const TipoRecepcao* TipoPorPosicao(int posicao);
// The rules of a type; an unknown code gets a row with no rule.
const TipoRecepcao& RegrasTipo(char codigo);
const TipoRecepcao& RegrasTipo(const std::string& codigo);
// The offered types' captions in radio order.
std::vector<std::string> LegendasTipoRecepcao();

struct Codigo {
  char codigo;
  const char* rotulo;
};
// Entry modes: L "Leitor", B "Balança", M "Manual", P "Peso Padrão", A "Arquivo".
const std::vector<Codigo>& FormasEntrada();
// The label written before post: only for B, L and M.
std::optional<std::string> RotuloFormaEntradaAntesPost(const std::string& codigo);
// Document types: R "Romaneio", N "Nota", P "Pedido".
const std::vector<Codigo>& TiposDocumento();
// Origins: A "Automático", M "Manual" (every row this system creates).
const std::vector<Codigo>& Origens();

inline constexpr char kFormaEntradaInicial = 'L';
inline constexpr char kOrigemManual = 'M';

enum class EstadoRecepcao { Aberta, Encerrada, Finalizada };
// Open while not closed; finalized when the whole process ended too.
EstadoRecepcao EstadoDe(bool temDataEncerramento, bool temDataFimProcesso);

// A DECODE of a column over a code table, with the labels as string literals.
std::string DecodeSQL(const std::string& coluna, const std::vector<Codigo>& codigos);
// The list labels of the reception types as one DECODE.
std::string DecodeTipoRecepcaoSQL(const std::string& coluna);
// The report labels of the reception types as one DECODE, blank for the other types.
std::string DecodeTipoRecepcaoRelatorioSQL(const std::string& coluna);
// A type code as an SQL string literal ('E').
std::string CodigoSQL(char codigo);

}  // namespace recepcao
