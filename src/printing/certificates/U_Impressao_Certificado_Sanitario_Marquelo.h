#pragma once
// Sanitary certificate of Marquelo on RDprint1: edible layout with items on lines 16 to 33 and the
// footer block on lines 35 to 50, inedible layout with items on lines 19 to 32 and the footer block
// on lines 34 to 49; the observation in a band at the foot of the item area.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioMarquelo(TF_CertificadoInspecao** janela);
