#pragma once
// ImprimeGuiaTransitoPellucarNorte: the medium transit guide of its client's form, on the host's
// report query, with up to eight memo lines after the rows.
#include "hostwindows/TF_CertificadoInspecao.h"

void ImprimeGuiaTransitoPellucarNorte(TF_CertificadoInspecao** janela);
