#include "printing/certificates/U_Impressao_Certificado_Sanitario_Tessaron.h"

#include "printing/certificates/CertificadoTessaron.h"
#include "printing/common/Composicao.h"

void ImprimeCertificadoSanitarioTessaron(TF_CertificadoInspecao** janela) {
  const cert::Composicao composicao(janela);
  tessaron::Imprime(janela, tessaron::Planta::Tessaron);
}
