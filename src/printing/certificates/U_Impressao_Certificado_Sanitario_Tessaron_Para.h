#pragma once
// Sanitary certificate of TessaronPara on RDprint2: 14 item lines from line 15, at most three
// observation lines, and the frame block on lines 30 to 40 with the page sums on every page.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioTessaronPara(TF_CertificadoInspecao** janela);
