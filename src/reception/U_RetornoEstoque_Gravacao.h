#pragma once
// The save of a returned box (or of the boxes of one hook rack): one unit of work for every item,
// hook rack, pallet row and pallet close of it, with the box labels recorded as owed in that unit
// and the pallet labels started after it commits. A failure at any step undoes the whole save.
//
// What belongs to the window (its hook rack, its palletizing frame, its label settings) is asked
// through the steps it hands over; the save itself needs no window.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/Session.h"
#include "db/TQuery.h"
#include "db/Variant.h"
#include "forms/core/SysUtils.h"

namespace recepcao {

// The insert of one return-to-stock item.
void PreparaInsercaoItemRetorno(db::TQuery& q);

// What every box of one save shares, and the weight of each.
struct TCaixaRetornoAGravar {
  db::Variant idRecepcao;
  double sequencialProduto = 0;
  std::string numeroCaixa;    // of the first box; the others take new numbers
  size_t digitosCaixa = 0;    // of the new numbers
  std::string codigoFabrica;  // appended to the new numbers
  db::Variant codigoAlmoxarifado;
  double quantidade = 1;
  std::vector<double> pesos;  // one per box: their count is the box count
  std::string formaEntrada;   // "B" or "L"
  forms::TDateTime producao = 0;
  db::Variant idDestino;
  double taraEmbalagem = 0;
  double taraCaixa = 0;
  double taraTotal = 0;
  db::Variant idIdioma;  // of the label; Null without one
  db::Variant dataAbate;
  std::string dataValidade;     // as typed; empty for none (read when the item is written)
  std::string numeroLote;       // as typed; empty for none
  double sif = 0;               // 0 for none
  bool etiquetaCaixas = false;  // a label per box (when no hook rack was made)
};

// The window's parts of a save. Empty functions are steps the save leaves out.
struct TPassosGravacaoRetorno {
  std::function<double()> gancheira;                      // makes the hook rack of the boxes: its id
  std::function<db::Variant()> pallet;                    // the pallet of the next box (palletizing)
  std::function<std::optional<double>()> palletCompleto;  // after a box on it: the pallet it filled
  std::function<void(double idItem)> paletizaAutomatico;  // puts a box on the configured pallet
  std::function<void(double idGancheira, double idItem)> etiqueta;  // records a label as owed
  std::function<void(double idPallet)> etiquetaPallet;              // starts a closed pallet's label
  std::function<void(const std::string& passo)> antesDe;  // before each write (tests fail a step there)
};

class TGravacaoCaixaRetorno {
 public:
  TGravacaoCaixaRetorno(db::Session& sessao, db::TQuery& insercao, TCaixaRetornoAGravar caixa,
                        TPassosGravacaoRetorno passos);
  // Writes every box; throws when refused or on a failure, with nothing of the save kept. A
  // reception closed meanwhile is refused with its big message.
  void Grava();

  const std::vector<double>& Itens() const { return itens_; }
  double IdGancheira() const { return idGancheira_; }
  const std::vector<double>& PalletsFechados() const { return palletsFechados_; }

 private:
  void GravaCaixa(int i, const std::string& numero);
  void Passo(const std::string& nome) const {
    if (passos_.antesDe) passos_.antesDe(nome);
  }
  db::Session& sessao_;
  db::TQuery& insercao_;
  TCaixaRetornoAGravar caixa_;
  TPassosGravacaoRetorno passos_;
  std::vector<double> itens_;
  double idGancheira_ = 0;
  std::vector<double> palletsFechados_;
};

}  // namespace recepcao
