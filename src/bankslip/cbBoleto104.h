#pragma once
// The bank slip layout of bank 104.
#include "bankslip/cbBoleto5.h"

class TBoleto104 : public TLayoutBoleto {
 public:
  TBoleto104() : TLayoutBoleto(TVarianteBoleto::Caixa104) {}
};
