// The state of the scale between its frames.
#include "reception/U_Recepcao_Estado_Balanca.h"

#include <algorithm>

#include "peripherals/U_RotinaBalanca.h"

namespace recepcao {

bool TEstadoBalanca::Registra(double bruto, bool estavel, double minimo, int verificacoes) {
  if (naPesagem_) FimDaPesagem();
  ++quadros;
  vPesoBrutoBalanca = bruto;
  if (bruto > minimo) {
    vaziasSeguidas = 0;
    if (estavel) carga_ = true;
    return true;
  }
  carga_ = false;
  if (estavel) {
    ++vaziasSeguidas;
    if (vaziasSeguidas >= VaziasParaNovaPesagem(verificacoes)) Arma();
  } else {
    vaziasSeguidas = 0;
  }
  contadorPesagens = 0;
  nPesoAnterior = 1;
  return false;
}

void TEstadoBalanca::RegistraNaPesagem(double bruto, bool estavel, double minimo, int verificacoes) {
  ++quadrosNaPesagem;
  // The run goes on from the frames read as usual before these (a frame's own handling may take
  // the next one in while it runs).
  if (!naPesagem_) vaziasNaPesagem_ = vaziasSeguidas;
  naPesagem_ = true;
  if (bruto > minimo || !estavel) {
    vaziasNaPesagem_ = 0;
    if (bruto > minimo && estavel) carga_ = true;
    return;
  }
  carga_ = false;
  if (++vaziasNaPesagem_ >= VaziasParaNovaPesagem(verificacoes)) esvaziouNaPesagem_ = true;
}

void TEstadoBalanca::Arma() {
  NovaPesagem = true;
  semGravar_ = false;
}

void TEstadoBalanca::FimDaPesagem() {
  if (esvaziouNaPesagem_) Arma();
  vaziasSeguidas = vaziasNaPesagem_;
  naPesagem_ = false;
  vaziasNaPesagem_ = 0;
  esvaziouNaPesagem_ = false;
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
  semGravar_ = false;
  vaziasSeguidas = 0;
  contadorPesagens = 0;
}

void TEstadoBalanca::Consumida() {
  Gravada();
  semGravar_ = true;
}

void TEstadoBalanca::EsperaVazia() {
  Consumida();
  nPesoAnterior = 1;
  carga_ = false;
  naPesagem_ = false;
  vaziasNaPesagem_ = 0;
  esvaziouNaPesagem_ = false;
}

void TEstadoBalanca::EsperaNovaLeitura() {
  pesouDesdeLeitura = false;
  contadorPesagens = 0;
  nPesoAnterior = 1;
}

void TEstadoBalanca::Digitada() {
  Arma();
  pesouDesdeLeitura = true;
}

TLeituraNaPesagem::TLeituraNaPesagem() = default;
TLeituraNaPesagem::~TLeituraNaPesagem() = default;

void TLeituraNaPesagem::Le(TEstadoBalanca& estado, const TBalanca& rotina, const std::string& quadro,
                           double minimo, int verificacoes) {
  if (!copia_) copia_ = std::make_unique<TBalanca>(rotina);
  copia_->processarString(quadro);
  if (copia_->StringProcessada)
    estado.RegistraNaPesagem(copia_->Peso(), copia_->PesoEstavel(), minimo, verificacoes);
}

void TLeituraNaPesagem::Esquece() {
  copia_.reset();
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
