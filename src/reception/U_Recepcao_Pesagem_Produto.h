#pragma once
// The weighing of a product without the window: the parts a product is received in, the weight
// of each part, and the own box code composed for each part with the weighed value that goes
// with it to the read of the box.
#include <string>
#include <vector>

#include "forms/core/SysUtils.h"
#include "reception/U_Recepcao_Leitura_Caixa.h"

namespace recepcao {

// One part of a weighing, decided before anything is dispatched.
struct TParteProduto {
  std::string codigo;     // product code of the part
  bool composto = false;  // a component of a composition
  double percentual = 0;
  double sequencialProduto = 0;  // the composed product (component) or the product itself
  char tipo = 'C';               // 'V' composed for shipping lists, 'C' composition or plain
};

// The parts of the product typed: the components of a product composed for shipping lists,
// else (types that compose by product, `composicaoPorProduto`) its composition, else the product
// itself; none for an unknown product.
std::vector<TParteProduto> PartesDoProduto(const std::string& codigo, bool composicaoPorProduto);

// A part ready to dispatch: its own box code and what the read of that code takes with it.
struct TParteDecidida {
  std::string codigo;   // the own box code, without the trailing "A"
  std::string produto;  // the part's product code, whose EAN the code carries
  TValorPesado valor;   // the weight the code carries, as a value
  double pesoItem = 0;
  double sequencialComposto = 0;
  bool produtoTerceiro = false;
  bool informouCaixa = false;
};

// Rounding half to even to an integer, as the system's Round does.
double ArredondaPar(double v);
// The weight rounded to one decimal (hook racks that round their weight).
double Redonda(double valor);
// The weight of one piece: to one decimal when hook-rack weights are rounded, else to the gram.
double PesoPorPeca(double peso, bool arredondaGancheira);

// The own box codes of one weighing: box number, EAN, weight in grams, "3" decimals, the
// reception date (yymmdd) and "01". The parts of a product composed for shipping lists share one
// 13-digit base number ("RC" + base + the part's piece type).
class TCodigosPesagem {
 public:
  TCodigosPesagem(std::string codigoFabrica, forms::TDateTime dataRecepcao);
  // The code of a part weighing `peso` kg in box `caixa` (typed, or the next sequence with the
  // factory code) with its product's EAN; a box number or weight that does not fit its field is
  // refused (it would give a code of another length). A part of a product composed for shipping
  // lists without a piece type raises.
  TRecusaLeitura Compoe(const std::string& produto, double sequencialComposto, const std::string& caixa,
                        const std::string& ean, double peso, std::string& codigo);
  // The weight as the code carries it (to the gram).
  static double PesoDoCodigo(double peso);

 private:
  std::string codigoFabrica_;
  forms::TDateTime dataRecepcao_;
  std::string baseComposicao_;
};

}  // namespace recepcao
