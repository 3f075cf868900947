#pragma once
// The weighing of a returned box: the range a net load must keep, the load shared between the
// boxes of a hook rack, and the box barcode the weighing composes for the save.
#include <optional>
#include <string>
#include <vector>

#include "db/Variant.h"
#include "forms/core/SysUtils.h"

namespace recepcao {

class TPesagemRetorno {
 public:
  // The net a weighing may record: above 1 kg and below 300 kg.
  static constexpr double kPesoMinimo = 1;
  static constexpr double kPesoMaximo = 300;
  static bool NaFaixa(double liquido) { return liquido > kPesoMinimo && liquido < kPesoMaximo; }
  // The net a stable frame keeps for the save: rounded to four decimals within the range, else 0.
  static double PesoAGravar(double liquido);

  // What one frame of the scale does to the weighing of a typed product (`comProduto`: its code is
  // above 0) while the weight edit follows the scale.
  struct TQuadro {
    double mostrado = 0;               // the weight the edit shows: the net of a stable load
    std::optional<double> pesoGravar;  // the net kept for the save: a stable load above 0
    bool novaPesagem = false;          // a weighing is pending after the frame
    // The LED and the confirm button: as they are, the button off, both off, or both on when the
    // weight shown is above 0.
    enum class Confirmacao { Mantem, SemBotao, Apagada, PeloPeso };
    Confirmacao confirmacao = Confirmacao::Mantem;
    bool confirmaSozinha = false;  // automatic weighing of a pending load above the minimum
  };
  // `assentada`: a weighing is pending and its load settled (the scale's state says so: it was
  // emptied since the last box, and the load settled since the box was read, in as many equal
  // readings as the station counts); a frame never makes one pending by itself. A stable load
  // above 0 keeps its net and, when it is settled, lets it be confirmed; a settled empty scale
  // leaves nothing to confirm.
  static TQuadro LeQuadro(double peso, bool estavel, double tara, bool comProduto, double pesoMinimo,
                          bool assentada, bool automatica);

  // The weights of the boxes of a hook rack: equal shares of the load rounded half to even to the
  // decimals, the remainder on the last box at three decimals (their sum is the load).
  static std::vector<double> DivideCarga(double carga, int caixas, int decimais);
  // The decimals of the shares: one with the rounding switch on for a hook rack or bone-in meat,
  // three otherwise.
  static int DecimaisDaDivisao(bool arredondaGancheira, bool gancheira, bool carneComOsso);
  // Whether the product's line is of bone-in meat.
  static bool CarneComOsso(const std::string& codigoProduto);
  // The product's EAN for the company (trimmed); Null when it has none.
  static db::Variant EanDoProduto(const std::string& codigoProduto, int empresa);
  // The box barcode: box number (8 digits, 11 with the factory code), EAN, net weight in grams in
  // 7 digits, "3", the reception date as YYMMDD, "01".
  static std::string ComporCodigoBarras(const std::string& numeroCaixa, const std::string& ean, double peso,
                                        forms::TDateTime dataRecepcao, bool comCodigoFabrica);

  // One weighing of `caixas` boxes with the load `carga`.
  TPesagemRetorno(double carga, int caixas, int decimais);
  double Carga() const { return carga_; }
  const std::vector<double>& Pesos() const { return pesos_; }
  // The barcode of the first box of this weighing.
  std::string CodigoBarras(const std::string& numeroCaixa, const std::string& ean,
                           forms::TDateTime dataRecepcao, bool comCodigoFabrica) const;

 private:
  double carga_;
  std::vector<double> pesos_;
};

}  // namespace recepcao
