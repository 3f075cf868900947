#include "printing/certificates/U_Impressao_Certificado_Sanitario_PellucarNorte.h"

#include "printing/certificates/CertificadoPellucar.h"
#include "printing/common/Composicao.h"

void ImprimeCertificadoSanitarioPellucarNorte(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  pellucar::Imprime(janela, pellucar::Planta::PellucarNorte);
}
