#pragma once
// Steps of the slip output (the TcbTitulo operations are declared in cbCobranca.h).
#include <string>

#include "bankslip/cbBoleto5.h"
#include "bankslip/cbCobranca.h"

// The user's temporary folder (forms::SystemTempFolder: $TMPDIR, else /tmp/kolbrite-<uid>
// created 0700 and refused when it is not the user's alone), with its trailing "/".
std::string PastaTemporariaPrivada();
// "Tit", the nosso número and the document number (letters, digits, "-" and "_" only), the
// digits of the current date and time, ".pdf".
std::string NomeArquivoPDF(const TcbTitulo& titulo);
// Creates a new file (mode 0600, never an existing one or a link): the name, else the name
// with "-1", "-2"... before ".pdf". Returns its descriptor; `caminho` receives its path.
int CriarArquivoExclusivo(const std::string& pasta, const std::string& nome, std::string& caminho);
// The first installed printer with "PDF" in its upper-cased name, or "".
std::string SelecionarImpressoraPDF();
