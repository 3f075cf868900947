#pragma once
// Transit guide of Marquelo's plant Kelvora on RDprint1: items on lines 16 to 33, the observation
// in a band at their foot, the footer block on lines 35 to 50.
class TF_CertificadoInspecao;

void ImprimeGuiaTransitoMarqueloKelvora(TF_CertificadoInspecao** janela);
