#pragma once
// ImprimeGuiaTransitoZorlinde: the transit guide of its client's form (two-level, sliced style).
#include "hostwindows/TF_CertificadoInspecao.h"
#include "printing/common/PassosCertificado.h"

void ImprimeGuiaTransitoZorlinde(TF_CertificadoInspecao** janela);
// Footers of the two page models; each moves the run's current line two lines down.
void ImprimeRodapeGuiaZorlinde(cert::Execucao& e);
void ImprimeRodapeGuiaZorlindeAlternativo(cert::Execucao& e);
