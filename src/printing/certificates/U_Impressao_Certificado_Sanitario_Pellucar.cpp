#include "printing/certificates/U_Impressao_Certificado_Sanitario_Pellucar.h"

#include "printing/certificates/CertificadoPellucar.h"

void ImprimeCertificadoSanitarioPellucar(TF_CertificadoInspecao** janela) {
  pellucar::Imprime(janela, pellucar::Planta::Pellucar);
}
