#pragma once
// Sanitary certificate of Quenmora on RDprint1. The edible check chooses the layout: edible
// products give 10 item lines from line 15 with the origin block, copies and town in the footer;
// other products 12 item lines from line 12 and a shorter footer.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioQuenmora(TF_CertificadoInspecao** janela);
