#include "printing/certificates/U_Impressao_Guia_Transito_Avulso_Orvelane.h"

#include "printing/certificates/DocumentoAvulso.h"
#include "printing/common/Composicao.h"

void ImprimeGuiaTransitoAvulsoOrvelane(TF_CertificadoInspecaoAvulsa** janela) {
  const cert::Composicao composicao(janela);
  avulso::Imprime(janela, avulso::Documento::Guia);
}
