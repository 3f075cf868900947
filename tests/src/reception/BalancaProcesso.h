#pragma once
// The scale simulator as a program of its own, as the station meets a scale: on a pseudo-terminal
// pair the program makes, or on a TCP port of loopback.
#include <QStringList>
#include <string>

#include "ProgramaSimulador.h"

// kb-sim-scale as a program of its own: on a pseudo-terminal pair it makes (its first line names
// the program's side) or on a TCP port of loopback. Lines written to it are the floor's doings
// ("take", "load 0,#022039390d0a,8.8h"); each is acknowledged once the scale has it.
class BalancaProcesso {
 public:
  explicit BalancaProcesso(const QStringList& argumentos) : programa_("kb-sim-scale", argumentos) {}
  const std::string& Serial() const { return programa_.Serial(); }
  int Porta() const { return programa_.Porta(); }
  // One line to the scale, returned once the scale acknowledged it.
  void Escreve(const std::string& linha) { programa_.Comando(linha); }

 private:
  ProgramaSimulador programa_;
};
