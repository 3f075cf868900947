#pragma once
// Stand-alone sanitary certificate on RDprint1 of the stand-alone window: the items typed in the
// window, twelve a page from line 11, the observation completed with "X" and the footer block on
// lines 24 to 34 of every page.
class TF_CertificadoInspecaoAvulsa;

void ImprimeCertificadoSanitarioAvulsoOrvelane(TF_CertificadoInspecaoAvulsa** janela);
