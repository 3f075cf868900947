#pragma once
// The own box labels as codes: how every input path normalises a code, the fixed slices a
// composed own box code must have in its layout, and the values a box code carries by its
// layout (box number, EAN, weights, quantity, production date).
#include <optional>
#include <string>

#include "forms/core/SysUtils.h"
#include "reception/U_LayoutCodigoBarras.h"

namespace recepcao {

// The code as the dispatcher hands it on: without blanks at the ends or inside (a trailing "A"
// of a read code is dropped before, by SemFinalA).
std::string NormalizaCodigoBarras(const std::string& texto);

// A code read at the window (edit, input box, import file, outside callers) before it is
// normalised: a trailing "A" is dropped; at 38 or 41 characters (blanks inside counted) what is
// left is an own box label of 37 or 40 whose layout must hold the fixed slices.
struct TCodigoLido {
  std::string codigo;     // trimmed, without the trailing "A"
  int validarLayout = 0;  // 37 or 40: the own box layout of that length is checked; 0: none
};
TCodigoLido SemFinalA(const std::string& texto);

// Why the layout of own box codes of this length (37 or 40) does not hold the fixed slices
// (box number, EAN, net weight, decimals); empty when it does. The factory code decides the box
// number's width in 40-character codes.
std::string ValidaLayoutEtiquetaPropria(const TLayoutCodigoBarras& layout, int comprimento,
                                        const std::string& codigoFabrica);

// A slice read as a value: the layout has no usable slice, the slice is a value, or it is not.
enum class EstadoCampo { Ausente, Valido, Invalido };
struct TValorCampo {
  EstadoCampo estado = EstadoCampo::Ausente;
  double valor = 0;
};
struct TDataCampo {
  EstadoCampo estado = EstadoCampo::Ausente;
  forms::TDateTime valor = 0;
};

// One box code read through the layout of its length (already loaded).
class TEtiquetaCaixa {
 public:
  TEtiquetaCaixa(const TLayoutCodigoBarras& layout, const std::string& codigo,
                 const std::string& codigoFabrica);

  // The box number's width: its slice's digits, plus the factory code's slice when the factory
  // code is set and the layout has one; nullopt without a box-number slice.
  std::optional<int> TamanhoNumeroCaixa() const;
  // The box number (shorter than its width when the code ends before).
  std::string NumeroCaixa() const;
  std::string Ean() const;
  // The decimals of the weights: the one-digit slice (0 when not a digit), 3 without a slice.
  int Decimais() const;
  // A slice of digits divided by 10 to the power of `decimais`. Ausente when the layout has no
  // slice of this column with a position and width above 0 (`exigePosicao`) or no such column
  // at all; Invalido when it is not all digits.
  TValorCampo Numero(const std::string& coluna, int decimais, bool exigePosicao = true) const;
  // The production date: two digits each of year, month and day from the slice's position;
  // Ausente without a position; Invalido when a pair is not digits or the date does not exist.
  TDataCampo DataProducao() const;

 private:
  const TLayoutCodigoBarras& layout_;
  std::string codigo_;
  std::string codigoFabrica_;
};

// Whether the text is one or more decimal digits only.
bool SoDigitos(const std::string& texto);

}  // namespace recepcao
