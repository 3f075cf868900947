#pragma once
// The bank slip layout of bank 021.
#include "bankslip/cbBoleto5.h"

class TBoleto021 : public TLayoutBoleto {
 public:
  TBoleto021() : TLayoutBoleto(TVarianteBoleto::Banestes021) {}
};
