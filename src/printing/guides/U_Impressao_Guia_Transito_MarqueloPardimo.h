#pragma once
// Transit guide of Marquelo's plant Pardimo on RDprint1: items on lines 17 to 28, the observation
// in a band at their foot, the footer block on lines 29 to 47.
class TF_CertificadoInspecao;

void ImprimeGuiaTransitoMarqueloPardimo(TF_CertificadoInspecao** janela);
