#include "peripherals/Rotinas.h"

#include <QString>
#include <cfenv>
#include <cmath>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

}  // namespace

std::string SomenteNumeros(const std::string& texto) {
  std::string out;
  for (char c : texto)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string RepeteCaractere(char16_t caractere, int quantidade) {
  if (quantidade <= 0) return "";
  return S(QString(quantidade, QChar(caractere)));
}

std::string RepeteTexto(const std::string& texto, int quantidade) {
  std::string out;
  for (int i = 0; i < quantidade; ++i) out += texto;
  return out;
}

std::string TrimDireita(const std::string& texto) {
  const auto end = texto.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : texto.substr(0, end + 1);
}

std::string TrimEsquerda(const std::string& texto) {
  const auto start = texto.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : texto.substr(start);
}

std::string TrimTexto(const std::string& texto) { return TrimEsquerda(TrimDireita(texto)); }

std::string AlinhaDireita(const std::string& texto, int largura) {
  return RepeteCaractere(u' ', largura - static_cast<int>(Q(texto).size())) + TrimTexto(texto);
}

std::string NomeMes(uint8_t mes) {
  static const char* const kMeses[12] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                         "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  return mes >= 1 && mes <= 12 ? kMeses[mes - 1] : "";
}

TDataHoraDecodificada DecodificaDataHora(forms::TDateTime dataHora) {
  int year, month, day, hour, minute, second, msec;
  forms::DecodeDate(dataHora, year, month, day);
  forms::DecodeTime(dataHora, hour, minute, second, msec);
  auto u = [](int v) { return static_cast<uint16_t>(v); };
  return {u(year), u(month), u(day), u(hour), u(minute), u(second), u(msec)};
}

std::string TrocaCaractere(const std::string& texto, char16_t de, char16_t para) {
  QString s = Q(texto);
  s.replace(QChar(de), QChar(para));
  return S(s);
}

std::string JustificaTexto(const std::string& texto, int largura) {
  QString s = Q(texto);
  const qsizetype len = s.size();
  if (len >= largura) return S(s.left(std::max(largura, 0)));
  if (!s.contains(QLatin1Char(' '))) return texto;
  qsizetype pos = 1;  // 1-based scan position
  for (qsizetype i = 0; i < largura - len; ++i) {
    const qsizetype c = s.mid(pos - 1, len).indexOf(QLatin1Char(' ')) + 1;  // 0: none
    s.insert(std::min(pos + c - 1, s.size()), QLatin1Char(' '));
    pos += c + 1;
  }
  return S(s);
}

double ArredondaDecimais(double valor, uint8_t decimais) {
  float fator = 1;  // single precision, exact up to 10 decimals
  for (int i = 0; i < decimais; ++i) fator *= 10;
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double arredondado = std::nearbyint(valor * static_cast<double>(fator));
  std::fesetround(mode);
  return arredondado / static_cast<double>(fator);
}
