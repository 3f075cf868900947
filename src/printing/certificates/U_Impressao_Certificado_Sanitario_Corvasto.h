#pragma once
// Sanitary certificate of Corvasto on RDprint1, four columns to the right: items from line 18,
// sixteen a page (edible) or fourteen (other layout), the footer block down to line 49.
class TF_CertificadoInspecao;

void ImprimeCertificadoSanitarioCorvasto(TF_CertificadoInspecao** janela);
