#include "printing/certificates/U_Impressao_Certificado_Sanitario_Orvelane.h"

#include "printing/certificates/CertificadoPellucar.h"
#include "printing/common/Composicao.h"

void ImprimeCertificadoSanitarioOrvelane(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  pellucar::Imprime(janela, pellucar::Planta::Orvelane);
}
