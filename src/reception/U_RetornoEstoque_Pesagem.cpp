#include "reception/U_RetornoEstoque_Pesagem.h"

#include <cmath>

#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Regras_Caixa.h"
#include "reception/U_Recepcao_Valores.h"

namespace recepcao {

double TPesagemRetorno::PesoAGravar(double liquido) {
  return NaFaixa(liquido) ? std::round(liquido * 10000) / 10000 : 0;
}

TPesagemRetorno::TQuadro TPesagemRetorno::LeQuadro(double peso, bool estavel, double tara, bool comProduto,
                                                   double pesoMinimo, bool assentada, bool automatica) {
  using C = TQuadro::Confirmacao;
  TQuadro q;
  q.novaPesagem = assentada;
  if (!estavel) {
    q.mostrado = peso;
    q.confirmacao = C::Apagada;
    return q;
  }
  if (peso <= 0) {
    q.mostrado = comProduto ? -tara : 0;
    q.confirmacao = C::Apagada;
    return q;
  }
  const double liquido = peso - tara;
  q.mostrado = liquido;
  q.pesoGravar = PesoAGravar(liquido);
  q.confirmacao = q.novaPesagem ? C::PeloPeso : C::SemBotao;
  q.confirmaSozinha = q.novaPesagem && automatica && peso > pesoMinimo;
  return q;
}

std::vector<double> TPesagemRetorno::DivideCarga(double carga, int caixas, int decimais) {
  if (caixas <= 1) return {carga};
  const double parte = ArredondaPar(carga / caixas, decimais);
  std::vector<double> pesos(static_cast<size_t>(caixas), parte);
  pesos.back() = ArredondaPar(carga - parte * (caixas - 1), 3);
  return pesos;
}

int TPesagemRetorno::DecimaisDaDivisao(bool arredondaGancheira, bool gancheira, bool carneComOsso) {
  return arredondaGancheira && (gancheira || carneComOsso) ? 1 : 3;
}

bool TPesagemRetorno::CarneComOsso(const std::string& codigoProduto) {
  return ValorConsulta(
             "SELECT COUNT(*) FROM veska_ven.produto p, veska_ven.linha l WHERE l.codigo_linha = "
             "p.codigo_linha "
             "AND NVL(l.carne_com_osso, 0) = 1 AND p.codigo_produto = :c",
             {{"c", codigoProduto}})
             .AsInteger() > 0;
}

db::Variant TPesagemRetorno::EanDoProduto(const std::string& codigoProduto, int empresa) {
  return ValorConsulta(
      "SELECT TRIM(e.codigo_ean) FROM veska_ven.produto_ean e, veska_ven.produto p "
      "WHERE p.sequencial_produto = e.sequencial_produto AND p.codigo_produto = :c AND e.codigo_empresa = :e",
      {{"c", codigoProduto}, {"e", empresa}});
}

std::string TPesagemRetorno::ComporCodigoBarras(const std::string& numeroCaixa, const std::string& ean,
                                                double peso, forms::TDateTime dataRecepcao,
                                                bool comCodigoFabrica) {
  const size_t digitos = comCodigoFabrica ? 11 : 8;
  return FormataNumeroCaixa(NumeroDoTexto(numeroCaixa), digitos) + forms::Trim(ean) +
         forms::FormatFloat("0000000", std::round(peso * 1000)) + "3" +
         forms::FormatDateTime("yymmdd", dataRecepcao) + "01";
}

TPesagemRetorno::TPesagemRetorno(double carga, int caixas, int decimais)
    : carga_(carga), pesos_(DivideCarga(carga, caixas, decimais)) {}

std::string TPesagemRetorno::CodigoBarras(const std::string& numeroCaixa, const std::string& ean,
                                          forms::TDateTime dataRecepcao, bool comCodigoFabrica) const {
  return ComporCodigoBarras(numeroCaixa, ean, pesos_.front(), dataRecepcao, comCodigoFabrica);
}

}  // namespace recepcao
