#pragma once
// Rules of a received box that do not depend on the window that receives it: the numbers of the
// further boxes of a hook rack, the hook-rack row, the product's tares per box, the rounding of
// shared weights and the pallet rows a box save writes.
#include <string>

#include "db/Session.h"
#include "db/TDataSet.h"
#include "db/Variant.h"

namespace recepcao {

// A box refused by a read or a weighing: the message and its size on the floor message window;
// `limpaEntrada`: the barcode being processed is dropped as well. An empty text refuses nothing.
struct TRecusaCaixa {
  std::string texto;
  int tamanho = 0;
  bool limpaEntrada = true;
  explicit operator bool() const { return !texto.empty(); }
};

// The factory code a company's box numbers carry: the company in three digits when its label
// numbering prints the company, else none.
std::string CodigoFabricaDaEmpresa(int empresa);

// A box number in a zero mask of `digitos` digits.
std::string FormataNumeroCaixa(double numero, size_t digitos);

// The number of a further box of a hook rack: the next value of the box sequence followed by the
// factory code, read as a number and written in the layout's digits.
std::string ProximoNumeroCaixa(const std::string& codigoFabrica, size_t digitos);

// Half to even at a number of decimals, as the system's Round does.
double ArredondaPar(double valor, int decimais);

// The company's first production line of the hook-rack process ('T'); 0 when it has none.
double PrimeiraLinhaTendal(int empresa);

// Writes a hook-rack row created today by the database user (a product or line of 0 is stored as
// none).
void InsereGancheira(double idGancheira, double sequencialProduto, const db::Variant& endereco,
                     double idLinha);

// The product's tares per box when `caixas` boxes are weighed together: packaging tare, packaging
// weight and tare total; with the product's classification and its own trolley and hook-rack tares
// (a "CCO" product adds them on the detail window). All 0 when the product is unknown.
struct TTaraProduto {
  bool achou = false;
  double embalagem = 0;
  double caixa = 0;
  double totalPorCaixa = 0;
  double total = 0;  // the tare total of the `caixas` boxes
  std::string tipoClassificacao;
  bool utilizaGancheira = false;
  double taraGancheira = 0;
  double taraCarretilha = 0;
};
TTaraProduto TaraProduto(const std::string& codigoProduto, double caixas);

// The pallet holds the box's production row too (the palletizing frame counts a pallet's boxes by it).
void PoePalletNaCaixa(db::Session& sessao, const db::Variant& idPallet, double idItemRecepcao);

// Closes a pallet (situation 'C').
void FechaPallet(db::Session& sessao, double idPallet);

// The pallet a box went on is full, and closes with that box, when the palletizing frame's grid
// (refreshed after the box) shows it open with nothing remaining. A product without a pallet
// capacity leaves nothing to count down: its pallets never fill and stay open. Every road that
// palletizes a received box asks this.
bool PalletCompleto(const db::TDataSet& grade);
// Refuses the box (a failure that says it was not recorded, naming the pallet and its capacity)
// when the grid, refreshed after the box, shows the box's pallet open with more boxes than the
// product's capacity: a pallet found full but open (its capacity lowered, or left open by an
// earlier version) takes no more boxes until the operator closes it.
void VerificaCapacidadePallet(const db::TDataSet& grade);

}  // namespace recepcao
