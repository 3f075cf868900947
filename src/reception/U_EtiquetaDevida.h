#pragma once
// Box labels owed by a station: a label is recorded in VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO in the
// unit that receives its box and the record goes when its batch has sent it, so a crash or a
// failed batch leaves it to be printed again. The detail and the return-to-stock windows share it.
#include <functional>
#include <string>
#include <vector>

#include "db/Variant.h"

class QCheckBox;

struct TEtiqueta;

namespace recepcao {

// An owed label: item and hook rack (0: a box).
struct TEtiquetaDevida {
  double IdItemRecepcao = 0;
  double IdGancheira = 0;
};

// Records the label as owed in the open unit (when it prints a label at all), sets its batch to
// clear the record once sent, and starts the batch through `inicia` after the unit commits.
void IniciaEtiquetaDevida(TEtiqueta etiqueta, const TEtiquetaDevida& devida, const db::Variant& idRecepcao,
                          const std::string& terminal, std::function<void(const TEtiqueta&)> inicia);

// What the station owes for the reception, by item and hook rack.
std::vector<TEtiquetaDevida> EtiquetasDevidas(const db::Variant& idRecepcao, const std::string& terminal);

// Prints what is owed again: each record goes in a unit of its own with the new batch's record,
// which `imprime` adds (the item's product given); the number of labels `imprime` started. A label
// that `imprime` refuses or does not record again (no port, no layout) stays owed as it was.
int ReimprimeEtiquetasDevidas(const db::Variant& idRecepcao, const std::string& terminal,
                              const std::function<bool(const TEtiquetaDevida&, double produto)>& imprime);

// Tells the operator how many labels the station owes (nothing when none) and asks whether to
// print them now: yes runs `reimprime`; no leaves them owed, to be offered again next time.
void OfereceEtiquetasDevidas(size_t devidas, const std::function<void()>& reimprime);

// Runs `trabalho` with the label switch `chave` on, and puts the switch back as it was however
// `trabalho` ends: owed labels print whatever the switch shows at their reprint.
void ComEtiquetaLigada(QCheckBox* chave, const std::function<void()>& trabalho);

}  // namespace recepcao
