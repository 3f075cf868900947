#include "reception/U_Recepcao_Produto_Codigos.h"

namespace recepcao {

const std::vector<TipoRecepcao>& TiposRecepcao() {
  using D = RegraDocumento;
  using J = JanelaDetalhe;
  static const std::vector<TipoRecepcao> tipos = {
      {.codigo = kTipoTransferencia,
       .posicao = 0,
       .legenda = "Transferência Produto",
       .rotuloLista = "Transferência Produto",
       .rotuloAntesPost = "Transferência Produto",
       .rotuloRelatorio = "Entrada Produtos",
       .janela = J::Produto,
       .ordemCompraVisivel = true,
       .ordemCompraHabilitada = true,
       .regraAlmoxarifado = true,
       .documento = D::Transferencia,
       .notaHabilitada = true,
       .romaneioHabilitado = true,
       .destinoHabilitado = true,
       .procedenciaPorParametro = true,
       .recusaCaixaRecebida = true,
       .confirmaPesoPorParametro = true,
       .localizaTransferencia = true,
       .composicaoPorProduto = true,
       .notaPorItens = true,
       .documentoNaConsistencia = true,
       .portaImpressora = true,
       .caixaOcultaNaBalanca = true},
      {.codigo = kTipoRetornoEstoque,
       .posicao = 1,
       .legenda = "Retorno Estoque (NFe Cancelada)",
       .rotuloLista = "Retorno Estoque (NFe Cancelada)",
       .rotuloAntesPost = "Retorno Estoque (NFe Cancelada)",
       .janela = J::RetornoEstoque,
       .notaDeSaida = true,
       .semOrdemCompra = true,
       .semPlacaTransportadora = true},
      {.codigo = kTipoTriangular,
       .posicao = 2,
       .legenda = "Transferência Triangular",
       .rotuloLista = "Transferência Triangular",
       .rotuloAntesPost = "Exportação",
       .janela = J::Produto,
       .regraAlmoxarifado = true,
       .notaHabilitada = true,
       .romaneioHabilitado = true,
       .destinoHabilitado = true,
       .pedidoLocalExportacao = true,
       .entradaPeloPedido = true,
       .portaImpressora = true,
       .caixaOcultaNaBalanca = true},
      {.codigo = kTipoCompra,
       .posicao = 3,
       .legenda = "Compra de Produtos",
       .rotuloLista = "Compra de Produtos",
       .rotuloAntesPost = "Compra de Produtos",
       .janela = J::Produto,
       .ordemCompraVisivel = true,
       .ordemCompraHabilitada = true,
       .regraAlmoxarifado = true,
       .notaHabilitada = true,
       .romaneioHabilitado = true,
       .destinoHabilitado = true,
       .sifPorParametro = true,
       .procedenciaPorParametro = true,
       .pesoPadrao = true,
       .produtor = true,
       .etiquetaGancheira = true,
       .confereExpedicao = true,
       .recusaCaixaRecebida = true,
       .portaImpressora = true,
       .caixaOcultaNaBalanca = true},
      {.codigo = kTipoRastreado,
       .posicao = 4,
       .legenda = "Produto Rastreado",
       .rotuloLista = "Produto Rastreado",
       .rotuloAntesPost = "Produto Rastreado",
       .janela = J::Produto,
       .ordemCompraVisivel = true,
       .cabecalhoTravado = true,
       .rastreado = true,
       .semPlacaTransportadora = true},
      {.codigo = kTipoArmazenagem,
       .posicao = 5,
       .legenda = "Retorno de Armazenagem",
       .rotuloLista = "Retorno de Armazenagem",
       .rotuloAntesPost = "Retorno de Armazenagem",
       .janela = J::Produto,
       .regraAlmoxarifado = true,
       .documento = D::Armazenagem,
       .notaHabilitada = true,
       .romaneioHabilitado = true,
       .destinoHabilitado = true,
       .armazenagem = true,
       .pedidoLocalVenda = true,
       .caixaOcultaNaBalanca = true},
      {.codigo = kTipoDevolucao,
       .rotuloLista = "Devolução",
       .rotuloAntesPost = "Devolução",
       .rotuloRelatorio = "Devolução",
       .semOrdemCompra = true,
       .devolucaoPeloBoletim = true},
      {.codigo = kTipoMaterial,
       .rotuloLista = "Entrada Material",
       .rotuloAntesPost = "Entrada Material",
       .rotuloRelatorio = "Entrada Materiais",
       .semAlmoxarifado = true},
  };
  return tipos;
}

const TipoRecepcao* TipoPorCodigo(char codigo) {
  for (const TipoRecepcao& t : TiposRecepcao())
    if (t.codigo == codigo) return &t;
  return nullptr;
}

const TipoRecepcao* TipoPorCodigo(const std::string& codigo) {
  return codigo.size() == 1 ? TipoPorCodigo(codigo[0]) : nullptr;
}

const TipoRecepcao& RegrasTipo(char codigo) {
  static const TipoRecepcao nenhum{};
  const TipoRecepcao* t = TipoPorCodigo(codigo);
  return t ? *t : nenhum;
}

const TipoRecepcao& RegrasTipo(const std::string& codigo) {
  return RegrasTipo(codigo.size() == 1 ? codigo[0] : '\0');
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
  for (const Codigo& c : codigos) sql += ", " + CodigoSQL(c.codigo) + ", '" + c.rotulo + "'";
  return sql + ")";
}

std::string CodigoSQL(char codigo) {
  return "'" + std::string(1, codigo) + "'";
}

std::string DecodeTipoRecepcaoSQL(const std::string& coluna) {
  std::vector<Codigo> codigos;
  for (const TipoRecepcao& t : TiposRecepcao()) codigos.push_back({t.codigo, t.rotuloLista});
  return DecodeSQL(coluna, codigos);
}

std::string DecodeTipoRecepcaoRelatorioSQL(const std::string& coluna) {
  std::vector<Codigo> codigos;
  for (const TipoRecepcao& t : TiposRecepcao())
    if (t.rotuloRelatorio) codigos.push_back({t.codigo, t.rotuloRelatorio});
  std::string sql = DecodeSQL(coluna, codigos);
  sql.insert(sql.size() - 1, ", ''");
  return sql;
}

}  // namespace recepcao
