#pragma once
// The box label step of the reception detail window: the label of a received box (or of its hook
// rack) is checked and filled while the box's unit of work is open, recorded as owed there, and
// its batch starts only after that unit commits (none when it rolls back).
#include <functional>
#include <string>
#include <vector>

#include "db/TQuery.h"
#include "db/Variant.h"

struct TEtiqueta;

namespace recepcao {

// The label settings of the window when the label is made.
struct TConfiguracaoEtiquetaCaixa {
  double layoutCaixa = 0;      // the box label's layout (0: none configured)
  double layoutGancheira = 0;  // the hook rack's layout (0: none configured)
  bool imprimeTesteira = false;
  int empresa = 0;
  std::string porta;  // the printer port (empty: none chosen)
  db::Variant idRecepcao;
  std::string terminal;
};

class TEtiquetaCaixaRecebida {
 public:
  TEtiquetaCaixaRecebida();

  // The label of the received item, or with `idGancheira` the hook rack's. A missing layout or a
  // box without a lot record is told (and no label made); without a port `semPorta` runs.
  void Imprime(const TConfiguracaoEtiquetaCaixa& cfg, double idItemRecepcao, double idGancheira,
               const std::function<void()>& semPorta);

  // The labels of one save, noted row by row and made at its end in that order: the boxes', then
  // the hook rack's (on the last row).
  void Anota(double idItemRecepcao);
  void AnotaGancheira(double idItemRecepcao, double idGancheira);
  void ImprimeAnotadas(const TConfiguracaoEtiquetaCaixa& cfg, const std::function<void()>& semPorta);
  // Drops what was noted (a save that failed before its end).
  void Esquece();

  // The box's lot record (the label reads its lot, number and language).
  db::TQuery Q_CaixaRecepcionada{"Q_CaixaRecepcionada"};
  // Starts a batch (CriarEtq by default).
  std::function<void(const TEtiqueta&)> IniciaLote;

 private:
  std::vector<double> caixas_;
  double itemGancheira_ = 0;
  double gancheira_ = 0;
};

}  // namespace recepcao
