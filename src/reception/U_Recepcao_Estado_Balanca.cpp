// The state of the scale between its frames.
#include "reception/U_Recepcao_Estado_Balanca.h"

#include <algorithm>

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

int64_t TVigiaBalanca::Chegou(int64_t agoraMs) {
  if (viva_) {
    intervalos_.push_back(std::max<int64_t>(0, agoraMs - ultimo_));
    if (intervalos_.size() > kIntervalos) intervalos_.pop_front();
  }
  viva_ = true;
  ultimo_ = agoraMs;
  return PrazoMs();
}

void TVigiaBalanca::Perdida() {
  viva_ = false;
  intervalos_.clear();
}

int64_t TVigiaBalanca::PrazoMs() const {
  const int64_t intervalo =
      intervalos_.empty() ? kIntervaloInicialMs : *std::max_element(intervalos_.begin(), intervalos_.end());
  return intervalo + kMargemMs;
}

}  // namespace recepcao
