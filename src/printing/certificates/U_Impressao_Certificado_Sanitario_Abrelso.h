#pragma once
// Sanitary certificate of Abrelso on RDprint1 set to 57 lines of 155 columns: edible layout with
// items on lines 20 to 35, inedible layout with items on lines 24 to 34, the footer block down to
// line 53; the sender is the plant's own name unless the transfer split is on.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioAbrelso(TF_CertificadoInspecao** janela);
