// The weighing of a product without the window: parts, part weights and own box codes.
#include "reception/U_Recepcao_Pesagem_Produto.h"

#include <cmath>

#include "forms/core/Exception.h"
#include "peripherals/Rotinas.h"
#include "reception/U_Recepcao_Consulta.h"

namespace recepcao {

namespace {

// The largest weight in grams the 7-digit weight field of the box code holds.
constexpr double kMaiorPesoGramas = 9999999;

std::string PreencheZeros(const std::string& s, size_t largura) {
  return s.size() >= largura ? s : std::string(largura - s.size(), '0') + s;
}

void PartesDaConsulta(const std::string& sql, const std::string& codigo, char tipo,
                      std::vector<TParteProduto>& partes) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(sql);
  q.ParamByName("codigo_produto").SetAsString(codigo);
  q.Open();
  for (q.First(); !q.Eof(); q.Next())
    partes.push_back({q.FieldByName("codigo_produto").AsString(), true,
                      q.FieldByName("percentual_peso").AsFloat(),
                      q.FieldByName("sequencial_produto").AsFloat(), tipo});
}

}  // namespace

std::vector<TParteProduto> PartesDoProduto(const std::string& codigo, bool composicaoPorProduto) {
  std::vector<TParteProduto> partes;
  PartesDaConsulta(
      "SELECT 'V' tipo, 1 produto_composto, p.romaneio_composicao, c.codigo_almoxarifado, c.quantidade, "
      "c.baixa_estoque, c.percentual_peso, p.sequencial_produto, f.codigo_produto "
      "FROM veska_ven.produto p, veska_ven.composicao c, veska_ven.produto f "
      "WHERE c.sequencial_produto = p.sequencial_produto AND f.sequencial_produto = "
      "c.sequencial_produto_composicao "
      "AND p.romaneio_composicao = 0 AND p.codigo_produto = :codigo_produto ORDER BY f.codigo_produto",
      codigo, 'V', partes);
  if (partes.empty() && composicaoPorProduto)
    PartesDaConsulta(
        "SELECT f.codigo_produto, c.percentual_peso, p.sequencial_produto "
        "FROM veska_ven.produto p, veska_ven.composicao c, veska_ven.produto f "
        "WHERE c.sequencial_produto = p.sequencial_produto AND f.sequencial_produto = "
        "c.sequencial_produto_composicao "
        "AND p.codigo_produto = :codigo_produto ORDER BY f.codigo_produto",
        codigo, 'C', partes);
  if (partes.empty()) {
    const db::Variant seq = ValorConsulta(
        "SELECT sequencial_produto FROM veska_ven.produto WHERE codigo_produto = :c", {{"c", codigo}});
    if (!seq.IsNull()) partes.push_back({codigo, false, 0, seq.AsFloat(), 'C'});
  }
  return partes;
}

double ArredondaPar(double v) {
  return std::nearbyint(v);
}

double Redonda(double valor) {
  const double f = valor - std::trunc(valor);
  const double d = ArredondaPar(f * 10 + 0.0001);
  return valor - f + d / 10;
}

double PesoPorPeca(double peso, bool arredondaGancheira) {
  return arredondaGancheira ? Redonda(peso) : ArredondaPar(peso * 1000) / 1000;
}

TCodigosPesagem::TCodigosPesagem(std::string codigoFabrica, forms::TDateTime dataRecepcao)
    : codigoFabrica_(std::move(codigoFabrica)), dataRecepcao_(dataRecepcao) {}

double TCodigosPesagem::PesoDoCodigo(double peso) {
  return std::round(peso * 1000) / 1000.0;
}

TRecusaLeitura TCodigosPesagem::Compoe(const std::string& produto, double sequencialComposto,
                                       const std::string& caixa, const std::string& ean, double peso,
                                       std::string& codigo) {
  std::string b = caixa;
  bool rc = false;
  if (sequencialComposto != 0 &&
      !ValorConsulta("SELECT sequencial_produto FROM veska_ven.produto WHERE sequencial_produto = :s "
                     "AND romaneio_composicao = 0",
                     {{"s", sequencialComposto}})
           .IsNull()) {
    const db::Variant tipoPeca =
        ValorConsulta("SELECT tipo_peca FROM veska_ven.produto WHERE codigo_produto = :c", {{"c", produto}});
    if (tipoPeca.IsNull() || forms::Trim(tipoPeca.AsString()).empty()) {
      const std::string descricao =
          ValorConsulta("SELECT descricao FROM veska_ven.produto WHERE codigo_produto = :c", {{"c", produto}})
              .AsString();
      throw forms::Exception("Atenção! É necessário informar o Tipo Peça no Cadastro do Produto " + produto +
                             " - " + descricao);
    }
    if (baseComposicao_.empty()) {
      if (!SoDigitos(b) || b.size() > 13)
        return {"Número de caixa inválido: " + b + "!\rInforme somente números, com até 13 dígitos.", 19};
      baseComposicao_ = PreencheZeros(b, 13);
    }
    b = "RC" + baseComposicao_ + forms::Trim(tipoPeca.AsString());
    rc = true;
  }
  std::string campoCaixa = b;
  if (!rc) {
    const size_t largura = codigoFabrica_.empty() ? 8 : 11;
    if (!SoDigitos(b) || b.size() > largura)
      return {"Número de caixa inválido: " + b + "!\rInforme somente números, com até " +
                  std::to_string(largura) + " dígitos.",
              19};
    campoCaixa = PreencheZeros(b, largura);
  }
  const double gramas = std::round(peso * 1000);
  if (gramas < 0 || gramas > kMaiorPesoGramas)
    return {"Peso " + forms::FormatFloat("0.000", peso) +
                " não cabe no código de barras da caixa!\rO peso deve estar entre 0,000 e 9.999,999 kg.",
            19};
  codigo = campoCaixa + AlinhaDireita(ean, 13) + forms::FormatFloat("0000000", gramas) + "3" +
           forms::FormatDateTime("yymmdd", dataRecepcao_) + "01";
  return {};
}

}  // namespace recepcao
