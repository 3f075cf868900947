#include "printing/certificates/U_Impressao_Certificado_Sanitario_Tessaron_Para.h"

#include "printing/certificates/CertificadoTessaron.h"

void ImprimeCertificadoSanitarioTessaronPara(TF_CertificadoInspecao** janela) {
  tessaron::Imprime(janela, tessaron::Planta::TessaronPara);
}
