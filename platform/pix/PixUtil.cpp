#include "pix/PixUtil.h"

#include <sys/random.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <regex>

namespace pix {

Money MoneyFromDouble(double value) {
  // Held to the range of Money: llround has no answer outside it.
  const double scaled = value * 10000.0;
  if (std::isnan(scaled)) return 0;
  if (scaled >= 9223372036854775808.0) return INT64_MAX;
  if (scaled < -9223372036854775808.0) return INT64_MIN;
  return static_cast<Money>(std::llround(scaled));
}
double MoneyToDouble(Money value) {
  return static_cast<double>(value) / 10000.0;
}

// The magnitude of a value, also of the most negative one.
static uint64_t Magnitude(Money value) {
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

std::string MoneyToText(Money value) {
  bool negative = value < 0;
  uint64_t v = Magnitude(value);
  uint64_t cents = (v + 50) / 100;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%llu.%02llu", negative && cents ? "-" : "",
                static_cast<unsigned long long>(cents / 100), static_cast<unsigned long long>(cents % 100));
  return buf;
}

std::string AmountText(double value) {
  return MoneyToText(MoneyFromDouble(value));
}

std::string MoneyToLogText(Money value) {
  bool negative = value < 0;
  uint64_t v = Magnitude(value);
  std::string text = std::to_string(v / 10000);
  uint64_t frac = v % 10000;
  if (frac) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04llu", static_cast<unsigned long long>(frac));
    std::string f = buf;
    while (!f.empty() && f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return negative ? "-" + text : text;
}

std::string OnlyNumbers(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string Trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

namespace {

bool AllDigits(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

bool AllSame(const std::string& s) {
  return s.find_first_not_of(s[0]) == std::string::npos;
}

int Mod11Digit(const std::string& digits, const int* weights, size_t n) {
  int sum = 0;
  for (size_t i = 0; i < n; ++i) sum += (digits[i] - '0') * weights[i];
  int r = sum % 11;
  return r < 2 ? 0 : 11 - r;
}

}  // namespace

bool ValidarCPF(const std::string& d) {
  if (d.size() != 11 || !AllDigits(d) || AllSame(d)) return false;
  static const int w1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int w2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  return Mod11Digit(d, w1, 9) == d[9] - '0' && Mod11Digit(d, w2, 10) == d[10] - '0';
}

bool ValidarCNPJ(const std::string& d) {
  if (d.size() != 14 || !AllDigits(d) || AllSame(d)) return false;
  static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  return Mod11Digit(d, w1, 12) == d[12] - '0' && Mod11Digit(d, w2, 13) == d[13] - '0';
}

TPIXTipoChave DetectarTipoChave(const std::string& chaveIn) {
  std::string chave = Trim(chaveIn);
  if (chave.empty()) return tchNenhuma;
  static const std::regex email(
      R"(^[A-Za-z0-9.!#$&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$)");
  // A phone key is a Brazilian mobile number: "+55", the two-digit area code and the nine digits.
  static const std::regex celular(R"(^\+55[1-9]{2}9[0-9]{8}$)");
  static const std::regex aleatoria(
      R"(^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$)");
  if (chave.find('@') != std::string::npos)
    return chave.size() <= 77 && std::regex_match(chave, email) ? tchEmail : tchNenhuma;
  if (chave.size() == 11 && ValidarCPF(chave)) return tchCPF;
  if (chave.size() == 14 && ValidarCNPJ(chave)) return tchCNPJ;
  if (std::regex_match(chave, celular)) return tchCelular;
  if (std::regex_match(chave, aleatoria)) return tchAleatoria;
  return tchNenhuma;
}

std::string TipoChaveToText(TPIXTipoChave tipo) {
  switch (tipo) {
    case tchEmail:
      return "Email";
    case tchCPF:
      return "CPF";
    case tchCNPJ:
      return "CNPJ";
    case tchCelular:
      return "Celular";
    case tchAleatoria:
      return "Aleatoria";
    default:
      return "Nenhuma";
  }
}

std::string ValidarUF(const std::string& uf) {
  static const char* const states[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                       "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                       "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
  std::string u;
  for (char c : uf) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* s : states)
    if (u == s) return {};
  return "UF inválida: " + uf;
}

std::string RemoverAcentos(const std::string& s) {
  // Plain letters of U+00C0 to U+00FF, "" where there is none.
  static const char* const latin1[64] = {
      "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",   // C0-CF
      "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "",  "ss",  // D0-DF
      "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",   // E0-EF
      "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "",  "y"};  // F0-FF
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (len == 2 && i + 1 < s.size()) {
      unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      if (cp >= 0xC0 && cp <= 0xFF) out += latin1[cp - 0xC0];
    }
    i += len;
  }
  return out;
}

std::string Utf8Left(const std::string& s, size_t n) {
  size_t i = 0, count = 0;
  while (i < s.size() && count < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    i += c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    ++count;
  }
  return s.substr(0, std::min(i, s.size()));
}

uint16_t Crc16CcittFalse(const std::string& data) {
  uint16_t crc = 0xFFFF;
  for (unsigned char byte : data) {
    crc ^= static_cast<uint16_t>(byte << 8);
    for (int i = 0; i < 8; ++i)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

std::string Crc16Hex(const std::string& data) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", Crc16CcittFalse(data));
  return buf;
}

namespace {
std::string RandomGuidHex() {
  unsigned char b[16];
  if (getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) return {};
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string hex;
  char buf[4];
  for (unsigned char x : b) {
    std::snprintf(buf, sizeof buf, "%02X", x);
    hex += buf;
  }
  return hex;
}
}  // namespace

std::string GerarTxId() {
  return RandomGuidHex();
}

std::string NovoGuid() {
  std::string h = RandomGuidHex();
  if (h.empty()) return {};
  return "{" + h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
         h.substr(20) + "}";
}

}  // namespace pix
