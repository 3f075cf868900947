#pragma once
// Text helpers for fixed-position output (labels, scale frames, certificates and guides).
// Texts are UTF-8; lengths and positions count UTF-16 code units, and "blank" is the space
// character alone (tabs and other white space are ordinary characters).
#include <cstdint>
#include <string>

#include "forms/core/SysUtils.h"

struct TDataHoraDecodificada {
  uint16_t Ano;
  uint16_t Mes;
  uint16_t Dia;
  uint16_t Hora;
  uint16_t Minuto;
  uint16_t Segundo;
  uint16_t Milissegundo;
};

// The characters "0" to "9" of the text, in their order.
std::string SomenteNumeros(const std::string& texto);
// The character repeated count times; empty when count is 0 or less.
std::string RepeteCaractere(char16_t caractere, int quantidade);
// The text repeated count times; empty when count is 0 or less.
std::string RepeteTexto(const std::string& texto, int quantidade);
std::string TrimDireita(const std::string& texto);
std::string TrimEsquerda(const std::string& texto);
std::string TrimTexto(const std::string& texto);
// Width minus the length of the untrimmed text in blanks, then the trimmed text (never cut).
std::string AlinhaDireita(const std::string& texto, int largura);
// "Janeiro" to "Dezembro"; "" outside 1 to 12.
std::string NomeMes(uint8_t mes);
TDataHoraDecodificada DecodificaDataHora(forms::TDateTime dataHora);
std::string TrocaCaractere(const std::string& texto, char16_t de, char16_t para);
// A text of width characters or more is cut to width; a shorter one with blanks is widened to
// width by inserting blanks after its blanks, left to right; one without blanks is kept.
std::string JustificaTexto(const std::string& texto, int largura);
// Rounded to that many decimals, ties to even.
double ArredondaDecimais(double valor, uint8_t decimais);
