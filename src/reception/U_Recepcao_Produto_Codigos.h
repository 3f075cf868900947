#pragma once
// The codes of the reception record, in one place for every reception unit: reception types
// (with their radio position, labels and detail window), entry modes, document types, origins
// and the three states derived from the close stamps.
#include <optional>
#include <string>
#include <vector>

namespace recepcao {

// Which window edits a reception of a type.
enum class JanelaDetalhe { Produto, RetornoEstoque, Nenhuma };

struct TipoRecepcao {
  char codigo;
  int posicao;                  // position on the list's radio group; -1 not offered
  const char* legenda;          // the radio item's caption (offered types)
  const char* rotuloLista;      // label the list query gives
  const char* rotuloAntesPost;  // label written into the row before it is posted
  JanelaDetalhe janela;
};

// Every reception type, offered ones first in radio order.
const std::vector<TipoRecepcao>& TiposRecepcao();
const TipoRecepcao* TipoPorCodigo(const std::string& codigo);
const TipoRecepcao* TipoPorPosicao(int posicao);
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

}  // namespace recepcao
