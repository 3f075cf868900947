#pragma once
// ImprimeGuiaTransitoPravento: the transit guide of its client's form (two-level, sliced style).
#include "hostwindows/TF_CertificadoInspecao.h"
#include "printing/common/PassosCertificado.h"

void ImprimeGuiaTransitoPravento(TF_CertificadoInspecao** janela);
// The form's footer at fixed lines; the weight sum only.
void ImprimeRodapeGuiaPravento(cert::Execucao& e);
