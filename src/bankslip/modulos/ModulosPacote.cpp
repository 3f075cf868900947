// The pack's bank modules: one table of codes and names, and per bank the operations its
// public collection manual defines.
#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/ModulosBanco.h"

std::vector<std::pair<std::string, TcbFabricaModulo>> ModulosDoPacote() { return {}; }
