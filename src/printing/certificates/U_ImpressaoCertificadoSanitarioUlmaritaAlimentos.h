#pragma once
// Sanitary certificate of UlmaritaAlimentos on RDprint1: item rows from line 12, eleven a page,
// and the footer block on lines 24 to 34 of every page.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioUlmaritaAlimentos(TF_CertificadoInspecao** janela);
