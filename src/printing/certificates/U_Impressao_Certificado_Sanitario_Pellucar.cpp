#include "printing/certificates/U_Impressao_Certificado_Sanitario_Pellucar.h"

#include "printing/certificates/CertificadoPellucar.h"
#include "printing/common/Composicao.h"

void ImprimeCertificadoSanitarioPellucar(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  pellucar::Imprime(janela, pellucar::Planta::Pellucar);
}
