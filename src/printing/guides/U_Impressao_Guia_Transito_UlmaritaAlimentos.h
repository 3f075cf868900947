#pragma once
// ImprimeGuiaTransitoUlmaritaAlimentos: the transit guide of its client's form (two-level, sliced style).
#include "hostwindows/TF_CertificadoInspecao.h"
#include "printing/common/PassosCertificado.h"

void ImprimeGuiaTransitoUlmaritaAlimentos(TF_CertificadoInspecao** janela);
// Footers of the form (both print the same layout); E is the run's current line.
void ImprimeRodapeGuiaUlmaritaAlimentos(cert::Execucao& e);
void ImprimeRodapeGuiaUlmaritaAlimentosAlternativo(cert::Execucao& e);
