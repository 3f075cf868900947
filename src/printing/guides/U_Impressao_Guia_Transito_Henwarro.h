#pragma once
// ImprimeGuiaTransitoHenwarro: the transit guide of its client's form (two-level, line style).
#include "hostwindows/TF_CertificadoInspecao.h"
#include "printing/common/PassosCertificado.h"

void ImprimeGuiaTransitoHenwarro(TF_CertificadoInspecao** janela);
// The form's footer at fixed lines, shifted by the window's DeslocamentoColuna.
void ImprimeRodapeGuiaHenwarro(TF_CertificadoInspecao& janela);
