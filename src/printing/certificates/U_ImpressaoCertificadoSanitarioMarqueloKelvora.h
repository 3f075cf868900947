#pragma once
// Sanitary certificate of Marquelo's plant Kelvora on RDprint1: items on lines 16 to 33 and the
// footer block on lines 35 to 50 for edible and inedible products alike.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioMarqueloKelvora(TF_CertificadoInspecao** janela);
