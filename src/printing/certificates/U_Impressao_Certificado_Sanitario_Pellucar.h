#pragma once
// Sanitary certificate of Pellucar on RDprint2: 12 item lines from line 11, a closing star line,
// at most three observation lines and the footer block on lines 24 to 34 of every page.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioPellucar(TF_CertificadoInspecao** janela);
