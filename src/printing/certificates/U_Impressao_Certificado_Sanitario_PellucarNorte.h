#pragma once
// Sanitary certificate of PellucarNorte on RDprint2, on the Pellucar form: the orders selected in
// the window's grid, the report query loaded with the certificate query, one certificate per invoice.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioPellucarNorte(TF_CertificadoInspecao** janela);
