// The state of the scale between its frames.
#include "reception/U_Recepcao_Estado_Balanca.h"

#include <algorithm>

namespace recepcao {

bool TEstadoBalanca::Registra(double bruto, bool estavel, double minimo, int verificacoes) {
  ++quadros;
  vPesoBrutoBalanca = bruto;
  if (bruto > minimo) {
    vaziasSeguidas = 0;
    return true;
  }
  if (estavel) {
    ++vaziasSeguidas;
    if (vaziasSeguidas >= VaziasParaNovaPesagem(verificacoes)) NovaPesagem = true;
  } else {
    vaziasSeguidas = 0;
  }
  contadorPesagens = 0;
  nPesoAnterior = 1;
  return false;
}

void TEstadoBalanca::Conta(double bruto, bool estavel) {
  if (!estavel) return;
  pesouDesdeLeitura = true;
  ++contadorPesagens;
  if (bruto != nPesoAnterior) contadorPesagens = 0;
  nPesoAnterior = bruto;
}

bool TEstadoBalanca::Assentado(double bruto, int verificacoes) const {
  return Liberada() && bruto == nPesoAnterior && contadorPesagens >= verificacoes;
}

void TEstadoBalanca::Gravada() {
  NovaPesagem = false;
  vaziasSeguidas = 0;
  contadorPesagens = 0;
}

void TEstadoBalanca::EsperaNovaLeitura() {
  pesouDesdeLeitura = false;
  contadorPesagens = 0;
  nPesoAnterior = 1;
}

void TEstadoBalanca::Digitada() {
  NovaPesagem = true;
  pesouDesdeLeitura = true;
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
