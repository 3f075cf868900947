#pragma once
// The shared routines of the host's certificate window: the consignee and destination
// bookkeeping after each item row and the removal of line breaks.
#include <string>

class TF_CertificadoInspecao;

// Keeps the running consignee and destination of the document in the window's working fields and
// decides, once per document, whether the consignee and destination print "DIVERSOS".
void AtualizaConsignatarioDestino(TF_CertificadoInspecao** janela);
// Each carriage return and line feed among the first n characters (n = the trimmed length)
// becomes a blank; the text is returned untrimmed.
std::string RemoveQuebrasLinha(TF_CertificadoInspecao** janela, const std::string& texto);
