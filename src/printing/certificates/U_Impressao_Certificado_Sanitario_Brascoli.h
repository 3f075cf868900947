#pragma once
// Sanitary certificate of Brascoli on RDprint1, set to 44 lines of 94 columns: 10 item lines from
// line 12, one row of asterisks, at most three observation lines and the footer on lines 24 to 34.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioBrascoli(TF_CertificadoInspecao** janela);
