// The collection file: remittance and return files through the bank modules, and the report.
#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/ModulosBanco.h"

bool TcbCobranca::GerarRemessa() { return false; }
bool TcbCobranca::LerRetorno() { return false; }
std::vector<std::string> TcbCobranca::Relatorio() const { return {}; }
std::string TextoTipoOcorrencia(TTipoOcorrencia) { return {}; }
