#pragma once
// Sanitary certificate of Zorlinde on RDprint1: 10 item lines from line 14, observation and star
// fill of 132 characters, and a footer block from the current line.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioZorlinde(TF_CertificadoInspecao** janela);
