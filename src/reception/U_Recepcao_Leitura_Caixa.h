#pragma once
// The read of an own box code, without the window: the box number by the barcode layout of the
// code's length, the produced or expected box of that number, the product (the box's, or the one
// of the code's EAN) and the values the box goes in with (weight, quantity, tares, production
// date), each from the box row, from what was weighed or typed, or from the code.
#include <map>
#include <optional>
#include <string>

#include "db/TQuery.h"
#include "reception/U_EtiquetaCaixa.h"
#include "reception/U_LayoutCodigoBarras.h"
#include "reception/U_Recepcao_Produto_Codigos.h"
#include "reception/U_Recepcao_Regras_Caixa.h"

namespace recepcao {

// What the weighing and the weighing fields give the read of a box: the weighed net weight of
// a box the weighing composed the code of (none for a label read), and the pieces and tare the
// operator typed.
struct TValorPesado {
  std::optional<double> peso;   // to the gram; nullopt: the weight is the code's
  std::optional<double> pecas;  // nullopt: the pieces typed are not a number (or none)
  std::optional<double> tara;   // 0 when nothing is typed; nullopt: not a number
};

// The pieces of the box typed in the weighing fields, as the read takes them.
std::optional<double> PecasDigitadas(const std::string& texto);
// The tare typed in the weighing fields: 0 when empty, nullopt when it is not a number.
std::optional<double> TaraDigitada(const std::string& texto);

class TLeituraCaixa {
 public:
  TLeituraCaixa();

  // The produced boxes of a number (in receptions of the company or in none) and the boxes the
  // company expects; the product by EAN.
  db::TQuery Q_LocalizaCaixa{"Q_LocalizaCaixa"};
  db::TQuery Q_LocalizaProduto{"Q_LocalizaProduto"};

  // The code against the layout of its length (loaded here): its box number and the number's
  // width. The factory code widens the number in layouts that carry one.
  TRecusaCaixa Identifica(TLayoutCodigoBarras& layout, const std::string& codigo,
                          const std::string& codigoFabrica);
  // Opens the box query for the number identified; a transfer takes the expected box first.
  void Localiza(int empresa, bool transferencia);
  // The product: the box's (with the box's refusals by type), else the one of the code's EAN,
  // among the weighed product's only while a weighing dispatches (`produtoPesado`).
  TRecusaCaixa Produto(const std::string& produtoPesado, const TipoRecepcao& tipo);
  // The net weight (the box's, the weighed, else the code's) and the quantity of the code.
  TRecusaCaixa PesoQuantidade(const TValorPesado& valor);
  // The tares: the box's, else the code's slices, else the product's (`embalagem`, `caixa`,
  // `total`); a typed tare stands for a total the code has none of, divided over the labels.
  TRecusaCaixa Tares(double embalagem, double caixa, double total, const TValorPesado& valor, int etiquetas);
  // The production date: the server's now for traced pieces, else the box's, else the code's,
  // else the server's now; the box's slaughter date with it.
  TRecusaCaixa DataProducao(bool rastreado);

  const TEtiquetaCaixa& Etiqueta() const { return *etiqueta_; }
  bool Achou() const { return achou_; }

  // What the read found, step by step.
  std::string codigo;
  int tamanhoCaixa = 0;
  std::string caixa;
  double sequencial = 0;
  std::string codigoProduto;
  std::string classificacao;
  double peso = 0;
  double quantidade = 1;  // of the code or the box; the pieces typed replace it in the window
  double taraEmbalagem = 0, taraCaixa = 0, taraTotal = 0;
  double idLinhaProducao = 0;  // the box's production line (0: not a produced box)
  double dataProducao = 0;
  double dataAbate = 0;  // the box's slaughter date (0: not a produced box)

 private:
  std::optional<TEtiquetaCaixa> etiqueta_;
  const TLayoutCodigoBarras* layout_ = nullptr;
  bool achou_ = false;
  // The produced box of the number, when the row found is an expected box (a transfer takes the
  // expected box first): what the expected box leaves empty is taken from it.
  std::map<std::string, db::Variant> produzida_;
  // The found row's column, or the produced box's when the found row leaves it empty.
  db::Variant DaCaixa(const char* campo) const;
};

}  // namespace recepcao
