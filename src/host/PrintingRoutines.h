#pragma once
// The headers of the printing routines the entry points hand over to (one include per unit).
#include "hostwindows/TF_CertificadoInspecao.h"
#include "hostwindows/TF_CertificadoInspecaoAvulsa.h"
#include "printing/certificates/U_ImpressaoCertificadoSanitarioUlmaritaAlimentos.h"
#include "printing/guides/U_ImpressaoGuiaTransitoQuenmora.h"
#include "printing/guides/U_ImpressaoGuiaTransitoSildoran.h"
#include "printing/guides/U_Impressao_Guia_Transito_Henwarro.h"
#include "printing/guides/U_Impressao_Guia_Transito_Kelvora.h"
#include "printing/guides/U_Impressao_Guia_Transito_Pravento.h"
#include "printing/guides/U_Impressao_Guia_Transito_SildoranNuvessa.h"
#include "printing/guides/U_Impressao_Guia_Transito_UlmaritaAlimentos.h"
#include "printing/guides/U_Impressao_Guia_Transito_Zorlinde.h"
