#pragma once
// ImprimeGuiaTransitoOrvelane: the medium transit guide of its client's form, on its own report
// query over the orders selected in the window's grid, each invoice on pages of its own.
#include "hostwindows/TF_CertificadoInspecao.h"

void ImprimeGuiaTransitoOrvelane(TF_CertificadoInspecao** janela);
