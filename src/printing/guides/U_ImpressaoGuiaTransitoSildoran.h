#pragma once
// ImprimeGuiaTransitoSildoran: the transit guide of its client's form (two-level, line style).
#include "hostwindows/TF_CertificadoInspecao.h"
#include "printing/common/PassosCertificado.h"

void ImprimeGuiaTransitoSildoran(TF_CertificadoInspecao** janela);
// The form's footer at fixed lines, shifted by the window's DeslocamentoColuna.
void ImprimeRodapeGuiaSildoran(TF_CertificadoInspecao& janela);
