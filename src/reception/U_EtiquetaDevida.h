#pragma once
// Labels owed by a station: a box, hook-rack or pallet label is recorded in
// VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO in the unit that receives its box (or closes its pallet) and
// the record goes when its batch has sent it (the printer took its bytes), so a crash or a failed
// batch leaves it to be printed again. Each record names the batch that owns it (a reprint takes
// it over): only that batch clears it, and a label whose batch is still on its way in this
// process is not offered again. The detail and the return-to-stock windows share it. The
// table is the plug-in's own: its Oracle DDL is ddl/oracle/VESKA_VEN.ETIQUETA_DEVIDA_RECEPCAO.sql.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "db/Variant.h"

class QCheckBox;
class QLabel;
class QWidget;
class TF_FramePaletizar;

struct TEtiqueta;

namespace recepcao {

// An owed label: a box's (item), a hook rack's (item and hook rack) or a pallet's.
struct TEtiquetaDevida {
  TEtiquetaDevida() = default;
  TEtiquetaDevida(double item, double gancheira, double pallet = 0, std::string numeroCaixa = {})
      : IdItemRecepcao(item), IdGancheira(gancheira), IdPallet(pallet), NumeroCaixa(std::move(numeroCaixa)) {}
  double IdItemRecepcao = 0;
  double IdGancheira = 0;
  double IdPallet = 0;
  // The box number the label carries (EtiquetasDevidas fills it; empty for a hook rack).
  std::string NumeroCaixa;
  // The batch that owns the record, and whether it is still sending the label in this process
  // (EtiquetasDevidas fills them): such a label is neither offered nor printed again here.
  std::string Lote;
  bool EmImpressao = false;
  // Its batch ended in this process without the printer taking the label: it was not printed.
  // Otherwise (a batch of a run of the station that was closed or killed while it sent, or one
  // whose printer took every byte and did not confirm) it may have been.
  bool NaoImpressa = false;
  // The printer was heard to hold every byte of the label (on this station, in any of its runs):
  // it may well have printed.
  bool Recebida = false;
  // The reception, and how the label was to print: its port (or printer), layout, company and
  // whether it went through the spooler (a record made before records said so has no layout).
  double IdRecepcao = 0;
  std::string Porta;
  double Layout = 0;
  double Empresa = 0;
  bool Spool = false;
  // Whether the offer prints it again: ticked for what the printer never got whole, unticked for
  // what it may have printed; the operator's choice once offered.
  bool Marcada = false;
};
// What the offer ticks first: the labels the printer never held whole.
bool MarcadaPorPadrao(const TEtiquetaDevida& devida);

// Records the label as owed in the open unit (when it prints a label at all), sets its batch to
// clear the record once sent, and starts the batch through `inicia` after the unit commits.
void IniciaEtiquetaDevida(TEtiqueta etiqueta, const TEtiquetaDevida& devida, const db::Variant& idRecepcao,
                          const std::string& terminal, std::function<void(const TEtiqueta&)> inicia);

// What the station owes for the reception: boxes and hook racks by item, then pallets. Records of
// an item or a pallet that no longer exists are not listed.
std::vector<TEtiquetaDevida> EtiquetasDevidas(const db::Variant& idRecepcao, const std::string& terminal);

// Prints what is owed again: each record goes in a unit of its own with the new batch's record,
// which `imprime` adds (the item's or the pallet's product given); the number of labels `imprime`
// started. A label that `imprime` refuses or does not record again (no port, no layout) stays
// owed as it was; one whose batch is still sending it here, or whose record another batch took
// over since it was listed, is left to that batch; records of items and pallets that no longer
// exist go. `escolhidas`, when given, are the only ones printed.
int ReimprimeEtiquetasDevidas(const db::Variant& idRecepcao, const std::string& terminal,
                              const std::function<bool(const TEtiquetaDevida&, double produto)>& imprime,
                              const std::vector<TEtiquetaDevida>* escolhidas = nullptr);

// The offer's text: how many labels the station owes and which (box numbers, hook racks,
// pallets), so that an operator can spot one that did print; the labels whose fate is unknown
// (left by a run of the station that ended while it sent, or taken whole by a printer that did
// not confirm them) are said to be ones that may not have printed, apart from those that did not.
// Labels of more than one reception are said to be of that many receptions.
std::string TextoEtiquetasDevidas(const std::vector<TEtiquetaDevida>& devidas);
// Tells the operator what the station owes (nothing when nothing), leaving out the labels whose
// batches are still sending them here, in a list with a check box each (grouped by reception;
// the labels the printer never held whole ticked), and asks whether to print the ticked ones now
// (TF_EtiquetasDevidas): yes runs `reimprime` with them, and the unticked ones are owed no more
// (the operator saw them printed); no leaves everything owed, to be offered again next time.
void OfereceEtiquetasDevidas(
    const std::vector<TEtiquetaDevida>& devidas,
    const std::function<void(const std::vector<TEtiquetaDevida>& marcadas)>& reimprime);

// What this station owes on a printer: its labels of every reception whose port (or printer) is
// that printer's name (NomesDaImpressora), and that say how they print; by reception.
std::vector<TEtiquetaDevida> EtiquetasDevidasDaImpressora(const std::string& terminal,
                                                          const std::string& impressora);
// Prints them again as their records say (the port, layout and company they were to print with).
int ReimprimeEtiquetasDoRegistro(const std::vector<TEtiquetaDevida>& devidas, const std::string& terminal);
// While the library is loaded: each time a printer is back and its port free after a stop left
// labels owed (InscreveVoltaImpressora), every label this station owes on it is offered, whatever
// window the operator works in (the reception list too), grouped by reception. Installed at the
// library's load, removed at its exit.
void InstalaOfertaEtiquetasDevidas();
void RemoveOfertaEtiquetasDevidas();

// The receptions for which this station owes labels, with how many each (labels being sent now
// left out), by reception; and the line the reception list shows of them ("" when none).
std::vector<std::pair<double, int>> RecepcoesComEtiquetasDevidas(const std::string& terminal);
std::string TextoRecepcoesComEtiquetasDevidas(const std::vector<std::pair<double, int>>& recepcoes);
// Keeps `linha` showing that line: when its window shows and every few seconds.
void AcompanhaEtiquetasDevidas(QLabel& linha);

// The close of a reception whose labels are owed (by any station) names them and asks whether to
// close it anyway; true when nothing is owed or the operator said yes.
bool ConfirmaEncerramentoComEtiquetasDevidas(double idRecepcao);

// Makes the palletizing frame record each pallet label it starts as owed (in the unit that closes
// the pallet), for the reception and the station that `idRecepcao` and `terminal` give then.
void RegistraEtiquetasPalletDevidas(TF_FramePaletizar& frame, std::function<db::Variant()> idRecepcao,
                                    std::function<std::string()> terminal);

// Runs `trabalho` with the label switch `chave` on, and puts the switch back as it was however
// `trabalho` ends: owed labels print whatever the switch shows at their reprint.
void ComEtiquetaLigada(QCheckBox* chave, const std::function<void()>& trabalho);

}  // namespace recepcao
