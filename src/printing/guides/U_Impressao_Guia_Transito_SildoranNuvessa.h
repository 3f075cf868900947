#pragma once
// ImprimeGuiaTransitoSildoranNuvessa: the transit guide of its client's form (two-level, line style).
#include "hostwindows/TF_CertificadoInspecao.h"
#include "printing/common/PassosCertificado.h"

void ImprimeGuiaTransitoSildoranNuvessa(TF_CertificadoInspecao** janela);
// The form's footer at fixed lines with the run's values (sums, consignee, issue date).
void ImprimeRodapeGuiaSildoranNuvessa(cert::Execucao& e);
