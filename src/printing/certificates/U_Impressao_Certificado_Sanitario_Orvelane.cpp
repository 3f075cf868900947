#include "printing/certificates/U_Impressao_Certificado_Sanitario_Orvelane.h"

#include "printing/certificates/CertificadoPellucar.h"

void ImprimeCertificadoSanitarioOrvelane(TF_CertificadoInspecao** janela) {
  pellucar::Imprime(janela, pellucar::Planta::Orvelane);
}
