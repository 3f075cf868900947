#include "printing/certificates/U_Impressao_Certificado_Sanitario_Avulso_Orvelane.h"

#include "printing/certificates/DocumentoAvulso.h"
#include "printing/common/Composicao.h"

void ImprimeCertificadoSanitarioAvulsoOrvelane(TF_CertificadoInspecaoAvulsa** janela) {
  const cert::Composicao composicao(janela);
  avulso::Imprime(janela, avulso::Documento::Certificado);
}
