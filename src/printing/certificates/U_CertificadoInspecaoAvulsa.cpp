#include "printing/certificates/U_CertificadoInspecaoAvulsa.h"

#include "printing/common/PassosCertificado.h"

std::string RemoveQuebrasLinhaAvulsa(TF_CertificadoInspecaoAvulsa** /*janela*/, const std::string& texto) {
  return cert::TrocaQuebrasLinha(texto);
}
