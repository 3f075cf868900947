#pragma once
// Sanitary certificate of Pravento on RDprint1: a wide page of 22 item lines from line 15, an
// optional validity line under each item, and the footer at fixed lines 38 to 51.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioPravento(TF_CertificadoInspecao** janela);
