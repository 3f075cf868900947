#pragma once
// Sending label text to a printer port: the text outputs of the printer-command and wide-text
// labels and of the label batches' files. The target is resolved per call.
#include <string>

#include "forms/core/Exception.h"

// A printer that took no data within the printers' write time-out: the batch ends with this
// message (the remaining labels are not printed).
class EImpressoraSemResposta : public forms::Exception {
 public:
  using forms::Exception::Exception;
};

// Raises EImpressoraSemResposta for the printer at `porta`, naming the write time-out.
[[noreturn]] void SemRespostaImpressora(const std::string& porta);

// The printer a text device or a spooled file goes to: the current printer of the process.
std::string ImpressoraAtual();

// Text outputs (printer-command and wide-text labels). The target is passed per call.
// Raises forms::Exception "Problemas ao abrir conexão com a porta <porta> da impressora !".
void EnviarTextoPortaImpressora(const std::string& texto, const std::string& porta);
// One raw document to the first installed printer whose name contains the filter (else the
// current printer); reports nothing. Returns whether the bytes reached a printer.
bool ImprimirRawSpooler(const std::string& filtro, const std::string& texto);
