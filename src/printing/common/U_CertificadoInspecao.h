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
// The footer of the Henwarro certificate at its fixed lines 22 to 34, its columns measured from
// the window's DeslocamentoColuna (raised by 5 for each SIF number listed and given back on every
// path); the layout follows the invoicing method and the company's IMPRIME_DADOS_CERTIFICADO.
void ImprimeRodapeCertificadoHenwarro(TF_CertificadoInspecao** janela);
