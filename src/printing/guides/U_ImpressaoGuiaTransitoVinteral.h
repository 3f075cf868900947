#pragma once
// ImprimeGuiaTransitoVinteral: the medium transit guide of its client's form, on the host's report
// query, on the window's second print job.
#include "hostwindows/TF_CertificadoInspecao.h"

void ImprimeGuiaTransitoVinteral(TF_CertificadoInspecao** janela);
