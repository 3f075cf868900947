#pragma once
// The bank slip layout of unregistered collection of bank 399.
#include "bankslip/cbBoleto5.h"

class TBoletoSemRegistro : public TLayoutBoleto {
 public:
  TBoletoSemRegistro() : TLayoutBoleto(TVarianteBoleto::SemRegistro399) {}
};
