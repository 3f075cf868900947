#pragma once
// The PIX pack's shared pieces: key kinds and their validator, CPF/CNPJ check digits, state
// codes, the accent stripper, the money type, the CRC of BR Code payloads and transaction ids.
#include <cstdint>
#include <string>

#include "forms/core/Exception.h"

enum TPIXTipoChave { tchNenhuma, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };
enum TPIXAPIVersion {
  verNenhuma,
  verPropria,
  ver200,
  ver210,
  ver211,
  ver212,
  ver220,
  ver221,
  ver222,
  ver230,
  ver250,
  ver260,
  ver261,
  ver262
};

class EPixException : public forms::Exception {
 public:
  using Exception::Exception;
  std::string ClassName() const override { return "EPixException"; }
};

namespace pix {

// Money as the engine keeps it: a whole number of ten-thousandths.
using Money = int64_t;
Money MoneyFromDouble(double value);  // times 10000, rounded to the nearest whole number
double MoneyToDouble(Money value);
// Two decimals, "." as separator, rounded half away from zero: 12.5 -> "12.50".
std::string MoneyToText(Money value);
std::string AmountText(double value);  // the same for a real value
// The value as the logs show it: "." as separator, no thousands separator, no trailing zeros.
std::string MoneyToLogText(Money value);

std::string OnlyNumbers(const std::string& text);
std::string Trim(const std::string& text);

bool ValidarCPF(const std::string& digits);   // 11 digits with both check digits right
bool ValidarCNPJ(const std::string& digits);  // 14 digits with both check digits right

// The kind of a PIX key as it is written in a key directory: e-mail, 11-digit CPF, 14-digit
// CNPJ, "+55" with the area code and the mobile number, or the random key (UUID); tchNenhuma
// otherwise.
TPIXTipoChave DetectarTipoChave(const std::string& chave);
std::string TipoChaveToText(TPIXTipoChave tipo);

// Empty when uf is one of the 27 state codes, else the validator's message.
std::string ValidarUF(const std::string& uf);

// Accented Latin letters of UTF-8 text to their plain letters; other non-ASCII characters dropped.
std::string RemoverAcentos(const std::string& utf8);
// The first n characters of UTF-8 text.
std::string Utf8Left(const std::string& utf8, size_t n);

// CRC-16/CCITT-FALSE: polynomial 1021, initial value FFFF, no reflection, no final XOR.
uint16_t Crc16CcittFalse(const std::string& data);
std::string Crc16Hex(const std::string& data);  // four upper-case hexadecimal digits

// A new transaction id: a random GUID's 32 hexadecimal digits in upper case.
std::string GerarTxId();
// A new GUID in its text form with braces: "{8-4-4-4-12}" in upper case.
std::string NovoGuid();

}  // namespace pix
