#pragma once
// The headers of the printing routines the entry points hand over to (one include per unit).
#include "hostwindows/TF_CertificadoInspecao.h"
#include "hostwindows/TF_CertificadoInspecaoAvulsa.h"
#include "printing/certificates/U_ImpressaoCertificadoSanitarioUlmaritaAlimentos.h"
