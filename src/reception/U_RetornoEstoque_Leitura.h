#pragma once
// The reading of one returned box: the box number out of its barcode, the box record that number
// finds (or the product of the barcode's EAN), and the box's weight, pieces, tare and production
// date, from the record or from the barcode. The return-to-stock window reads each box through it,
// step by step, between its own checks of the header and the weighing fields.
#include <optional>
#include <string>

#include "db/TQuery.h"
#include "db/Variant.h"
#include "forms/core/SysUtils.h"
#include "reception/U_LayoutCodigoBarras.h"

namespace recepcao {

// A box refused: the big message with its font size, and whether the barcode being processed is
// dropped with it.
struct TRecusaCaixa {
  std::string texto;
  int fonte = 0;
  bool limpa = false;
};

// The box record of a returned box: the latest production row of the number in the company, with
// how often it came back on a return-to-stock reception (DEVOLVIDO), whether it left (EXPEDIDO),
// and its receptions and order lots.
void PreparaConsultaCaixaRetorno(db::TQuery& q);

// What the outgoing invoice says of a box number: not on it (nor on its coupon), already read on
// this reception, or on it, with the product code and pieces of its production row.
struct TCaixaNaNota {
  enum class Situacao { NaoEncontrada, JaLida, Encontrada };
  Situacao situacao = Situacao::NaoEncontrada;
  std::string codigoProduto;
  std::string quantidade;
};
TCaixaNaNota ConfereCaixaNaNota(const db::Variant& idRecepcao, const db::Variant& sequencialNota,
                                const std::string& numeroCaixa);

class TLeituraCaixaRetorno {
 public:
  // A reading of `barras` (trimmed) by the layout of its length; `registro` is the query of the box
  // record (set up by PreparaConsultaCaixaRetorno), opened by AbreRegistro.
  TLeituraCaixaRetorno(TLayoutCodigoBarras& layout, db::TQuery& registro, const std::string& barras,
                       const std::string& codigoFabrica);

  // The box number: the layout's digits from its position, with the factory code's digits when the
  // plant prints it.
  std::optional<TRecusaCaixa> LeNumeroCaixa();
  // Opens the box record of the number in the company.
  void AbreRegistro(int empresa);
  // The product: from the box record, which must be neither cancelled, nor returned already, nor
  // unshipped; without a record, from the barcode's EAN.
  std::optional<TRecusaCaixa> IdentificaProduto();
  // The weight (not 0) and pieces (1 at least): the record's, or the barcode's by its decimals
  // (2 when the layout has none).
  std::optional<TRecusaCaixa> LePesoEQuantidade();
  // The box's tare total: the record's, or the barcode's, or `taraProduto` (the product's per box).
  std::optional<TRecusaCaixa> LeTaraTotal(double taraProduto);
  // The production date: the record's, or the barcode's (YYMMDD), or the server's date and time.
  std::optional<TRecusaCaixa> LeDataProducao();
  // The slaughter date of the record; nullopt without a record or a date there.
  std::optional<forms::TDateTime> DataAbateDoRegistro() const;

  const std::string& Barras() const { return barras_; }
  // What the reading found, step by step.
  std::string Caixa;      // the box number read
  int DigitosCaixa = 0;   // the box number's digits in the layout, without the factory code
  bool Registro = false;  // a box record was found
  double SequencialProduto = 0;
  std::string CodigoProduto;
  int Decimais = 2;
  double Peso = 0;
  double Quantidade = 1;
  double TaraTotal = 0;
  double IdLinhaProducao = 0;  // the record's production line (0 without a record)
  forms::TDateTime Producao = 0;

 private:
  db::TField& Campo(const char* nome) const { return registro_.FieldByName(nome); }
  std::optional<std::string> DoCodigo(const char* coluna) const { return layout_.Campo(barras_, coluna); }
  // The layout's item of the column when its position and digits are set.
  bool NoCodigo(const char* coluna) const;
  TLayoutCodigoBarras& layout_;
  db::TQuery& registro_;
  std::string barras_;
  std::string codigoFabrica_;
};

}  // namespace recepcao
