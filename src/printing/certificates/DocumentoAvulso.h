#pragma once
// The one body of the stand-alone certificate and guide: the same sources and control flow, the
// positions of each document in its table.
class TF_CertificadoInspecaoAvulsa;

namespace avulso {

enum class Documento { Certificado, Guia };
void Imprime(TF_CertificadoInspecaoAvulsa** janela, Documento documento);

}  // namespace avulso
