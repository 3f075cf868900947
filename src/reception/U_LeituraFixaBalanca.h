#pragma once
// The scale models whose frames the reception detail window reads itself ("TOLEDO", "LIDER",
// "DIGITRON"): one frame in, validity, stability character and reading out. Pure functions with
// no state, so that any frame (truncated, corrupt, from a misconfigured station) can be checked.
//
// Positions are 1-based and count characters (UTF-16 code units) of the frame as received, the
// start and end characters included. Every position is checked against the frame: a frame that
// does not hold the characters its model reads is invalid (never a reading from outside it).
#include <string>

struct TModeloBalancaFixa {
  std::string Balanca;     // model name as configured (upper case)
  int CaracterInicio = 0;  // character code of the frame's start character (0: none)
  int CaracterFim = 0;     // character code of the frame's end character (0: none)
  int NumeroDecimais = 0;
  int PosicoesInicioEstab = 0;  // DIGITRON: position of the stability character
  int PosicoesInicioPeso = 0;   // DIGITRON: first position of the weight
  int TamanhoString = 0;        // DIGITRON: characters of the weight
};

struct TLeituraFixaQuadro {
  bool Valido = false;       // false: the frame is ignored
  std::string Estabilidade;  // the stability character (empty when the model has none)
  double Leitura = 0;        // the reading; 0 when the weight text does not read as a number
  bool Legivel = false;      // the reading came from a weight text that reads as a number
};

TLeituraFixaQuadro LeituraFixaQuadro(const TModeloBalancaFixa& modelo, const std::string& quadro);

// The last complete value enclosed between inicio and fim; empty when there is none and
// always when both strings are equal.
std::string RetornaValorQuadro(const std::string& inicio, const std::string& fim, const std::string& texto);

// True when the trimmed text reads as a number with the process's number format, and for an
// empty text.
bool TestaRealTexto(const std::string& texto);
