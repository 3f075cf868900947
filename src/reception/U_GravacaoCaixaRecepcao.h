#pragma once
// The box save of the reception detail window: the rows of one received box (one row, or one per
// piece of a hook rack) written through the item insert, with the hook rack's own row. It works
// in the unit of work its caller opened and takes plain values, never a control's text; what
// follows a row (the RFID link, the pallet, the label) is the caller's, through TPassosGravacao.
#include <functional>
#include <string>
#include <vector>

#include "db/TQuery.h"
#include "db/Variant.h"
#include "forms/core/SysUtils.h"

namespace recepcao {

// The box as the save takes it.
struct TCaixaGravacao {
  int QuantidadeEtiquetas = 1;  // rows: 1, or the pieces of a hook rack
  int TamanhoNumeroCaixa = 0;   // width of the numbers of the further rows' boxes
  std::string NumeroCaixa;      // the first row's box
  double Peso = 0;
  double SequencialProduto = 0;
  double Quantidade = 0;
  double TaraTotal = 0;
  double TaraEmbalagem = 0;
  double TaraCaixa = 0;
  forms::TDateTime DataProducao = 0;
  db::Variant DestinoRecepcao;  // null or 0: none
  db::Variant IdIdioma;         // null or 0: none
};

// What the rows of one save share: the reception, the station and what the operator set.
struct TDadosGravacao {
  double idRecepcao = 0;
  db::Variant almoxarifado;
  char formaEntrada = 0;          // 0: none
  db::Variant numeroNotaEntrada;  // written in entry mode 'L' only
  std::string nomeTerminal;
  bool rastreado = false;  // traceable pieces: the sequence, band and traced item go in
  int rastrSequencia = 0;
  int rastrBanda = 0;
  double rastrId = 0;
  forms::TDateTime dataAbate = 0;  // 0: none
  bool temValidade = false;
  forms::TDateTime dataValidade = 0;
  db::Variant numeroLote;       // null: none
  double sif = 0;               // 0: none
  double produtoOrigem = 0;     // the composed product; 0: a plain one
  int quantidadeGancheira = 0;  // the pieces of the hook rack, written with its id
  // The weight of the whole hook rack: without rounding, its last piece takes what the others
  // left, so the pieces add up to it.
  double pesoGancheira = 0;
  bool arredondaGancheira = false;
  std::string codigoFabrica;  // appended to the numbers of further boxes
};

// One written row.
struct TLinhaGravada {
  double item = 0;
  std::string numeroCaixa;
  double peso = 0;
  double pallet = 0;     // 0: on none
  double gancheira = 0;  // the hook rack of the save; 0: none
};

// What the caller adds to the rows.
struct TPassosGravacao {
  std::function<double()> gancheira;                 // before the first row: the rack's id (0: none)
  std::function<double()> proximaSequencia;          // the sequence of a further row's box
  std::function<double(double produto)> pallet;      // the pallet of a row (0: none)
  std::function<void(const TLinhaGravada&)> depois;  // after each row's insert
};

// The hook rack's own row.
struct TGancheiraGravacao {
  int empresa = 0;
  db::Variant destino;        // the reception's destination: the rack is stored at its address
  std::string codigoProduto;  // the product code as typed
  double linhaProducao = 0;   // 0: the company's first hook-rack line
};

class TGravacaoCaixa {
 public:
  TGravacaoCaixa();

  // Writes the box's rows in the open unit, in order, and gives them back. Refuses (message
  // shown, silent abort) a reception closed meanwhile, a box already received for the product
  // and a further box whose number cannot be made; the caller's unit undoes what was written.
  std::vector<TLinhaGravada> Grava(const TCaixaGravacao& caixa, const TDadosGravacao& dados,
                                   const TPassosGravacao& passos);
  // One row through the item insert.
  void Insere(const TDadosGravacao& dados, const TCaixaGravacao& caixa, const TLinhaGravada& linha);
  // The hook rack's row, created by the database user today; its id. Refuses (message shown,
  // silent abort) a destination without a warehouse address.
  double GravaGancheira(const TGancheiraGravacao& g);

  db::TQuery Q_AddItemRecepcao{"Q_AddItemRecepcao"};
  db::TQuery Q_InserirGancheira{"Q_InserirGancheira"};

 private:
  std::string NumeroCaixaSeguinte(const TCaixaGravacao& caixa, const TDadosGravacao& dados,
                                  const TPassosGravacao& passos);
};

}  // namespace recepcao
