#include "reception/U_Recepcao_Produto_Codigos.h"

namespace recepcao {

const std::vector<TipoRecepcao>& TiposRecepcao() {
  static const std::vector<TipoRecepcao> tipos = {
      {'E', 0, "Transferência Produto", "Transferência Produto", "Transferência Produto", JanelaDetalhe::Produto},
      {'N', 1, "Retorno Estoque (NFe Cancelada)", "Retorno Estoque (NFe Cancelada)",
       "Retorno Estoque (NFe Cancelada)", JanelaDetalhe::RetornoEstoque},
      {'X', 2, "Transferência Triangular", "Transferência Triangular", "Exportação", JanelaDetalhe::Produto},
      {'C', 3, "Compra de Produtos", "Compra de Produtos", "Compra de Produtos", JanelaDetalhe::Produto},
      {'R', 4, "Produto Rastreado", "Produto Rastreado", "Produto Rastreado", JanelaDetalhe::Produto},
      {'A', 5, "Retorno de Armazenagem", "Retorno de Armazenagem", "Retorno de Armazenagem", JanelaDetalhe::Produto},
      {'D', -1, "", "Devolução", "Devolução", JanelaDetalhe::Nenhuma},
      {'M', -1, "", "Entrada Material", "Entrada Material", JanelaDetalhe::Nenhuma},
  };
  return tipos;
}

const TipoRecepcao* TipoPorCodigo(const std::string& codigo) {
  if (codigo.size() != 1) return nullptr;
  for (const TipoRecepcao& t : TiposRecepcao())
    if (t.codigo == codigo[0]) return &t;
  return nullptr;
}

const TipoRecepcao* TipoPorPosicao(int posicao) {
  if (posicao < 0) return nullptr;
  for (const TipoRecepcao& t : TiposRecepcao())
    if (t.posicao == posicao) return &t;
  return nullptr;
}

std::vector<std::string> LegendasTipoRecepcao() {
  std::vector<std::string> legendas;
  for (const TipoRecepcao& t : TiposRecepcao())
    if (t.posicao >= 0) legendas.emplace_back(t.legenda);
  return legendas;
}

const std::vector<Codigo>& FormasEntrada() {
  static const std::vector<Codigo> formas = {
      {'L', "Leitor"}, {'B', "Balança"}, {'M', "Manual"}, {'P', "Peso Padrão"}, {'A', "Arquivo"}};
  return formas;
}

std::optional<std::string> RotuloFormaEntradaAntesPost(const std::string& codigo) {
  if (codigo == "B") return std::string("Balança");
  if (codigo == "L") return std::string("Leitor");
  if (codigo == "M") return std::string("Manual");
  return std::nullopt;
}

const std::vector<Codigo>& TiposDocumento() {
  static const std::vector<Codigo> tipos = {{'R', "Romaneio"}, {'N', "Nota"}, {'P', "Pedido"}};
  return tipos;
}

const std::vector<Codigo>& Origens() {
  static const std::vector<Codigo> origens = {{'A', "Automático"}, {'M', "Manual"}};
  return origens;
}

EstadoRecepcao EstadoDe(bool temDataEncerramento, bool temDataFimProcesso) {
  if (!temDataEncerramento) return EstadoRecepcao::Aberta;
  return temDataFimProcesso ? EstadoRecepcao::Finalizada : EstadoRecepcao::Encerrada;
}

std::string DecodeSQL(const std::string& coluna, const std::vector<Codigo>& codigos) {
  std::string sql = "DECODE(" + coluna;
  for (const Codigo& c : codigos) sql += ", '" + std::string(1, c.codigo) + "', '" + c.rotulo + "'";
  return sql + ")";
}

std::string DecodeTipoRecepcaoSQL(const std::string& coluna) {
  std::vector<Codigo> codigos;
  for (const TipoRecepcao& t : TiposRecepcao()) codigos.push_back({t.codigo, t.rotuloLista});
  return DecodeSQL(coluna, codigos);
}

}  // namespace recepcao
