// The state of the scale between its frames.
#include "reception/U_Recepcao_Estado_Balanca.h"

namespace recepcao {

bool TEstadoBalanca::Registra(double bruto, double minimo) {
  vPesoBrutoBalanca = bruto;
  if (bruto > minimo) return true;
  NovaPesagem = true;
  contadorPesagens = 0;
  nPesoAnterior = 1;
  return false;
}

void TEstadoBalanca::Conta(double bruto, bool estavel) {
  if (!estavel) return;
  ++contadorPesagens;
  if (bruto != nPesoAnterior) contadorPesagens = 0;
  nPesoAnterior = bruto;
}

bool TEstadoBalanca::Assentado(double bruto, int verificacoes) const {
  return NovaPesagem && bruto == nPesoAnterior && contadorPesagens >= verificacoes;
}

}  // namespace recepcao
