#include "printing/certificates/U_Impressao_Guia_Transito_Avulso_Orvelane.h"

#include "printing/certificates/DocumentoAvulso.h"

void ImprimeGuiaTransitoAvulsoOrvelane(TF_CertificadoInspecaoAvulsa** janela) {
  avulso::Imprime(janela, avulso::Documento::Guia);
}
