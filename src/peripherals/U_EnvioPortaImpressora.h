#pragma once
// Sending label text to a printer port: the text outputs of the printer-command and wide-text
// labels and of the label batches' files. The target is resolved per call.
#include <cerrno>
#include <functional>
#include <string>
#include <utility>

#include "forms/core/Exception.h"

// A printer that took no data within the printers' write time-out, that has not yet taken an
// earlier label, that cannot be reached, that dropped the connection before confirming the label,
// or whose queue did not print it: the batch ends with this message (the remaining labels are not
// printed).
class EImpressoraSemResposta : public forms::Exception {
 public:
  using forms::Exception::Exception;
  EImpressoraSemResposta(const std::string& texto, int codigo, std::string impressora = {})
      : forms::Exception(texto), codigo(codigo), impressora(std::move(impressora)) {}
  // The printer's error code (0: not known).
  int codigo = 0;
  // The printer or port name the label went to (the port, or the printer a text device or the
  // spooler used): the name its notices give.
  std::string impressora;
};

// Whether a printer's error code (printers::Error, RawPrinter::ErrorCode) says that the printer
// stopped taking data (ETIMEDOUT), still holds another label (EBUSY), cannot be reached
// (printers::Unreachable: off, rebooting, unplugged), dropped the connection (ECONNRESET, EPIPE;
// printers::kDroppedAfterTaking once it had every byte), never confirmed the label it took
// (ETIME), that its queue did not print it (printers::kJobNotPrinted), or that the send was
// cancelled by the library's exit (ECANCELED): a label to it cannot be printed now.
bool ImpressoraParada(int codigo);
// Whether such a code is a stop of the printer's port (a stop past its limit, a port still
// holding the label that stop left, a printer that cannot be reached) or a label whose fate the
// printer left unknown: no box stops the operator with a pop-up for it; its labels stay owed and
// the port's one notice counts them.
bool ParadaDaPorta(int codigo);
// Raises EImpressoraSemResposta for the printer at `porta` with the text of that code;
// `impressora`: the name the label went to, when it is not the port's own.
[[noreturn]] void SemRespostaImpressora(const std::string& porta, int codigo = ETIMEDOUT,
                                        const std::string& impressora = {});
// The reason a printer gave for not taking a label, in the plant's language.
std::string TextoFalhaImpressora(const std::string& porta, int codigo);

// A printer left holding the start of a label format that never ended (the library's exit while
// the rest of the label was on its way): recorded in the database, by where the port leads (a
// network printer is the same printer for every station), so that this and every other station
// knows it at its next label, across restarts. The next printer-command label sent there first
// discards the open format ("~JA", which clears the printer's receive buffer), so that the cut
// label is never printed and never merges into the new one; the mark goes once all of that label
// got there (a label a stop past the limit left on its way, when its rest got there). Without a
// database nothing is marked.
void MarcaFormatoAberto(const std::string& porta);
bool FormatoAberto(const std::string& porta);
// What a printer-command label sent to `impressora` goes as: the label, first discarding the
// format a cut label left open there; `aoEntregar` is to run once all of it got there (it clears
// the mark). Another label's text goes as it is.
std::string TextoParaImpressora(const std::string& impressora, const std::string& texto,
                                std::function<void()>& aoEntregar);

// The printer a text device or a spooled file goes to: the current printer of the process.
std::string ImpressoraAtual();

// Text outputs (printer-command and wide-text labels). The target is passed per call.
// Raises forms::Exception "Problemas ao abrir conexão com a porta <porta> da impressora !".
void EnviarTextoPortaImpressora(const std::string& texto, const std::string& porta);
// One raw document to the first installed printer whose name contains the filter (else the
// current printer); reports nothing. Returns whether the bytes reached a printer.
bool ImprimirRawSpooler(const std::string& filtro, const std::string& texto);
