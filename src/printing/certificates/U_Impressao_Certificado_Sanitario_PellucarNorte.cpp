#include "printing/certificates/U_Impressao_Certificado_Sanitario_PellucarNorte.h"

#include "printing/certificates/CertificadoPellucar.h"

void ImprimeCertificadoSanitarioPellucarNorte(TF_CertificadoInspecao** janela) {
  pellucar::Imprime(janela, pellucar::Planta::PellucarNorte);
}
