#pragma once
// Sanitary certificate of Orvelane on RDprint2, on the Pellucar form: the report query loaded with
// the certificate query, one certificate per invoice, each order's observation block at the foot
// of its items.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioOrvelane(TF_CertificadoInspecao** janela);
