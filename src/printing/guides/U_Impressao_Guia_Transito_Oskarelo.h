#pragma once
// Transit guide of Oskarelo on RDprint1 set to 48 lines of 136 columns: items on lines 17 to 30,
// the observation in a band of 131-character lines at their foot, the footer block on lines 33 to 49.
class TF_CertificadoInspecao;

void ImprimeGuiaTransitoOskarelo(TF_CertificadoInspecao** janela);
