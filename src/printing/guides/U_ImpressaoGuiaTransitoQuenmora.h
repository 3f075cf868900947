#pragma once
// ImprimeGuiaTransitoQuenmora: the transit guide of its client's form (two-level, sliced style).
#include "hostwindows/TF_CertificadoInspecao.h"
#include "printing/common/PassosCertificado.h"

void ImprimeGuiaTransitoQuenmora(TF_CertificadoInspecao** janela);
// The form's footer; it moves the run's current line one line down.
void ImprimeRodapeGuiaQuenmora(cert::Execucao& e);
