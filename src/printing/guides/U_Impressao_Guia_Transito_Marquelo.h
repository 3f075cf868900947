#pragma once
// Transit guide of Marquelo on RDprint1: items from line 17 (eighteen a page edible, seventeen
// inedible), the observation in a band at their foot, the footer block down to line 50 or 51.
class TF_CertificadoInspecao;

void ImprimeGuiaTransitoMarquelo(TF_CertificadoInspecao** janela);
