#pragma once
// Stand-alone transit guide on RDprint1 of the stand-alone window: the items typed in the window,
// fifteen a page from line 12, "OBS:" and the observation completed with "X", and the footer block
// on lines 27 to 39 of every page.
class TF_CertificadoInspecaoAvulsa;

void ImprimeGuiaTransitoAvulsoOrvelane(TF_CertificadoInspecaoAvulsa** janela);
