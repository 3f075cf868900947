#pragma once
// Sending label text to a printer port: the text outputs of the printer-command and wide-text
// labels and of the label batches' files. The target is resolved per call.
#include <cerrno>
#include <string>

#include "forms/core/Exception.h"

// A printer that took no data within the printers' write time-out, that has not yet taken an
// earlier label, or that dropped the connection before confirming the label: the batch ends with this message
// (the remaining labels are not printed).
class EImpressoraSemResposta : public forms::Exception {
 public:
  using forms::Exception::Exception;
  EImpressoraSemResposta(const std::string& texto, int codigo) : forms::Exception(texto), codigo(codigo) {}
  // The printer's error code (0: not known).
  int codigo = 0;
};

// Whether a printer's error code (printers::Error, RawPrinter::ErrorCode) says that the printer
// stopped taking data (ETIMEDOUT), still holds another label (EBUSY), dropped the connection
// (ECONNRESET, EPIPE) or never confirmed the label it took (ETIME), or that the send was cancelled
// by the library's exit (ECANCELED): a label to it cannot be printed now.
bool ImpressoraParada(int codigo);
// Raises EImpressoraSemResposta for the printer at `porta` with the text of that code.
[[noreturn]] void SemRespostaImpressora(const std::string& porta, int codigo = ETIMEDOUT);
// The reason a printer gave for not taking a label, in the plant's language.
std::string TextoFalhaImpressora(const std::string& porta, int codigo);

// A port whose printer was left holding the start of a label (the library's exit while its rest
// was on its way): recorded in the label folder, so that the next run knows it too. The next
// printer-command label sent to that port is preceded by the end of the format left open ("^XZ"),
// so that it never merges into the cut one; the mark goes once all of that label went out (a
// label a stop past the limit left on its way, when its rest got there).
void MarcaFormatoAberto(const std::string& porta);
bool FormatoAberto(const std::string& porta);

// The printer a text device or a spooled file goes to: the current printer of the process.
std::string ImpressoraAtual();

// Text outputs (printer-command and wide-text labels). The target is passed per call.
// Raises forms::Exception "Problemas ao abrir conexão com a porta <porta> da impressora !".
void EnviarTextoPortaImpressora(const std::string& texto, const std::string& porta);
// One raw document to the first installed printer whose name contains the filter (else the
// current printer); reports nothing. Returns whether the bytes reached a printer.
bool ImprimirRawSpooler(const std::string& filtro, const std::string& texto);
