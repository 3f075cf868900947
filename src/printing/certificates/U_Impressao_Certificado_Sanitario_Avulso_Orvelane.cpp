#include "printing/certificates/U_Impressao_Certificado_Sanitario_Avulso_Orvelane.h"

#include "printing/certificates/DocumentoAvulso.h"

void ImprimeCertificadoSanitarioAvulsoOrvelane(TF_CertificadoInspecaoAvulsa** janela) {
  avulso::Imprime(janela, avulso::Documento::Certificado);
}
