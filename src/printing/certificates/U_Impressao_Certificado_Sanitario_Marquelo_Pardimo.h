#pragma once
// Sanitary certificate of Marquelo's plant Pardimo on RDprint1: items on lines 17 to 28 and the
// footer block on lines 29 to 47 in both layouts; the observation in a band at the foot of the items.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioMarqueloPardimo(TF_CertificadoInspecao** janela);
