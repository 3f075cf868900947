#pragma once
// Sanitary certificate of Marquelo's plant Lontrevo on RDprint1: items on lines 20 to 35 and the
// footer block on lines 38 to 53 in both layouts; the observation in a band at the foot of the items.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioMarqueloLontrevo(TF_CertificadoInspecao** janela);
