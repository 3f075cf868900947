#pragma once
// Sanitary certificate of Henwarro on RDprint1: 10 item lines from line 12, the observation of
// Memo1 in at most three lines, and the window's footer ImprimeRodapeCertificadoHenwarro.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioHenwarro(TF_CertificadoInspecao** janela);
