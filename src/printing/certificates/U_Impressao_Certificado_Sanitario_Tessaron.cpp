#include "printing/certificates/U_Impressao_Certificado_Sanitario_Tessaron.h"

#include "printing/certificates/CertificadoTessaron.h"

void ImprimeCertificadoSanitarioTessaron(TF_CertificadoInspecao** janela) {
  tessaron::Imprime(janela, tessaron::Planta::Tessaron);
}
