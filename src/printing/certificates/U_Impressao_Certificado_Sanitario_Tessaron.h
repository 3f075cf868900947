#pragma once
// Sanitary certificate of Tessaron on RDprint1: 10 item lines from line 15, a closing line, the
// observation, the temperature line and the frame block on lines 25 to 35.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioTessaron(TF_CertificadoInspecao** janela);
