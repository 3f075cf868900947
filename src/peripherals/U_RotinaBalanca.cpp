#include "peripherals/U_RotinaBalanca.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using Text = std::u16string;

// UTF-8 to UTF-16 into out (reused); invalid bytes become U+FFFD.
void Decode(const std::string& in, Text& out) {
  out.clear();
  const size_t n = in.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if ((c & 0xE0) == 0xC0 && i + 1 < n) {
      cp = ((c & 0x1F) << 6) | (in[i + 1] & 0x3F);
      len = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < n) {
      cp = ((c & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F);
      len = 3;
    } else if ((c & 0xF8) == 0xF0 && i + 3 < n) {
      cp = ((c & 0x07) << 18) | ((in[i + 1] & 0x3F) << 12) | ((in[i + 2] & 0x3F) << 6) | (in[i + 3] & 0x3F);
      len = 4;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
}

std::string Encode(const Text& in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t cp = in[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Copy(s, index, count) with 1-based index: out-of-range parts are left out.
Text Copy(const Text& s, long index, long count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<long>(s.size())) return Text();
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

// 1-based position of c, 0 when absent.
long Pos(char16_t c, const Text& s) {
  const size_t p = s.find(c);
  return p == Text::npos ? 0 : static_cast<long>(p) + 1;
}

void DeleteFirst(Text& s, char16_t c) {
  const size_t p = s.find(c);
  if (p != Text::npos) s.erase(p, 1);
}

void Clean(const Text& frame, Text& out) {
  out.clear();
  for (char16_t c : frame)
    if (c != u'\r' && c != u'\n') out.push_back(c);
}

// A number as the process reads it: blanks around, a sign, digits with the decimal separator,
// an optional exponent.
bool ReadNumber(const Text& s, double& out) {
  const char sep = forms::FormatSettings().DecimalSeparator;
  size_t b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  char buf[128];
  size_t k = 0;
  size_t i = b;
  auto put = [&](char c) {
    if (k + 1 >= sizeof buf) return false;
    buf[k++] = c;
    return true;
  };
  if (i < e && (s[i] == u'+' || s[i] == u'-'))
    if (!put(static_cast<char>(s[i++]))) return false;
  int digits = 0;
  while (i < e && s[i] >= u'0' && s[i] <= u'9') {
    if (!put(static_cast<char>(s[i++]))) return false;
    ++digits;
  }
  if (i < e && s[i] == static_cast<char16_t>(static_cast<unsigned char>(sep))) {
    if (!put('.')) return false;
    ++i;
    while (i < e && s[i] >= u'0' && s[i] <= u'9') {
      if (!put(static_cast<char>(s[i++]))) return false;
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (i < e && (s[i] == u'e' || s[i] == u'E')) {
    if (!put('e')) return false;
    ++i;
    if (i < e && (s[i] == u'+' || s[i] == u'-'))
      if (!put(static_cast<char>(s[i++]))) return false;
    int exp = 0;
    while (i < e && s[i] >= u'0' && s[i] <= u'9') {
      if (!put(static_cast<char>(s[i++]))) return false;
      ++exp;
    }
    if (exp == 0) return false;
  }
  if (i != e) return false;
  buf[k] = 0;
  char* end = nullptr;
  const double v = std::strtod(buf, &end);
  if (end != buf + k || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Steps shared by the weight and weighing-number fields: drop the first comma and the first
// point; the field must then hold digits and blanks, with at most one more point; read it.
bool ReadField(Text field, double& out) {
  DeleteFirst(field, u',');
  DeleteFirst(field, u'.');
  // Digits alone must equal the field without one more point and without blanks.
  Text check = field;
  DeleteFirst(check, u'.');
  for (char16_t c : check)
    if (c != u' ' && (c < u'0' || c > u'9')) return false;
  return ReadNumber(field, out);
}

}  // namespace

std::u16string TBalanca::LerCaracterEstabilizacao(const Text& frame) {
  Clean(frame, clean_);
  return Copy(clean_, PosicaoCaracterEstabilizacao, 1);
}

double TBalanca::FatorDecimais() const { return std::pow(10.0, CasasDecimaisPeso); }

bool TBalanca::ExtrairPeso(const Text& frame, double& peso) {
  Clean(frame, clean_);
  double v;
  if (!ReadField(Copy(clean_, PosicaoInicioPeso, TamanhoPeso), v)) return false;
  peso = v / FatorDecimais();
  return true;
}

double TBalanca::ExtrairSequenciaPesagem(const Text& frame) {
  Clean(frame, clean_);
  const Text rest = Copy(clean_, PosicaoInicioIndicadorPesagem, static_cast<long>(clean_.size()) + 1);
  TamanhoIndicadorPesagem = static_cast<int16_t>(Pos(u' ', rest));
  PosicaoInicioPeso = static_cast<int16_t>(PosicaoInicioIndicadorPesagem + TamanhoIndicadorPesagem);
  double v;
  if (!ReadField(Copy(clean_, PosicaoInicioIndicadorPesagem, TamanhoIndicadorPesagem), v)) return vSeqPesagemAnterior;
  return v;
}

bool TBalanca::ExtrairPesoProtocolo2(const Text& frame, double& peso) {
  Text t;
  Clean(frame, t);
  DeleteFirst(t, u'[');
  DeleteFirst(t, u']');
  const char16_t sep = static_cast<char16_t>(static_cast<unsigned char>(forms::FormatSettings().DecimalSeparator));
  for (char16_t& c : t)
    if (c == u'.') c = sep;
  const bool estavel = !t.empty() && (t[0] == u'-' || (t[0] >= u'0' && t[0] <= u'9'));
  if (!t.empty() && t[0] == u'U') t.erase(0, 1);
  double number;
  if (!ReadNumber(t, number)) return false;
  FPesoEstavel = estavel;
  if (number == FPesoAnterior && !Reinicia)
    ++QuantidadeVezesPesoVerificado;
  else
    QuantidadeVezesPesoVerificado = 0;
  if (UtilizaEstabilizacaoBalanca == 0 && QuantidadeVezesPesoVerificado < QuantidadeVerificacoesPeso)
    FPesoEstavel = false;
  if (QuantidadeVerificacoesPeso == 0 && UtilizaEstabilizacaoBalanca == 0) FPesoEstavel = false;
  FPesoAnterior = FPeso;
  peso = number;
  return true;
}

void TBalanca::Restaura() {
  FPeso = FPesoAnterior;
  FPesoEstavel = FPesoEstavelAnterior;
  StringProcessada = false;
}

void TBalanca::Recusa() {
  StringProcessada = false;
  QuantidadeVezesPesoVerificado = 0;
  QuantidadeChecagemPeso = 0;
  Reinicia = true;
}

void TBalanca::processarString(const db::Variant& stringBalanca) {
  std::string s;
  try {
    s = stringBalanca.AsString();
  } catch (...) {
    Restaura();
    return;
  }
  processarString(s);
}

void TBalanca::processarString(const std::string& stringBalanca) {
  StringProcessada = false;
  Decode(stringBalanca, frame_);
  Text& s = frame_;

  if (TamanhoBuffer >= 1) {
    if (s.size() > static_cast<size_t>(TamanhoBuffer)) s.resize(static_cast<size_t>(TamanhoBuffer));
    if (s.size() < static_cast<size_t>(TamanhoBuffer)) return Restaura();
  }

  if (FormaEnvioPeso == 1) {
    const double seq = ExtrairSequenciaPesagem(s);
    if (seq != vSeqPesagemAnterior) {
      // A new weighing has started.
      FPesoAnterior = FPeso;
      FPesoEstavel = true;
      FPeso = 0;
      QuantidadeVezesPesoVerificado = 0;
      StringProcessada = true;
      vSeqPesagemAnterior = seq;
      return;
    }
  }

  if (ProtocoloCapturaPeso == 2) {
    Text t = s;
    DeleteFirst(t, u'[');
    DeleteFirst(t, u']');
    if (t.find(u'[') != Text::npos || t.find(u']') != Text::npos) return Restaura();
    DeleteFirst(t, u'.');
    if (t.find(u'.') != Text::npos) return Restaura();
    if (t.find(u'U', 1) != Text::npos) return Restaura();
    DeleteFirst(t, u'U');
    if (t.find(u'U') != Text::npos) return Restaura();
    StringProcessada = true;
  }

  try {
    if (ProtocoloCapturaPeso == 2) {
      double peso;
      if (!ExtrairPesoProtocolo2(s, peso)) return Recusa();
      FPeso = peso;
      // A bracketed reading stands once it came three times in a row.
      if (FPeso == FPesoAnteriorChecagem && !Reinicia)
        ++QuantidadeChecagemPeso;
      else
        QuantidadeChecagemPeso = 0;
      FPesoAnteriorChecagem = FPeso;
      Reinicia = false;
      if (QuantidadeChecagemPeso >= 2) {
        StringProcessada = true;
      } else {
        FPeso = FPesoAnterior;
        FPesoEstavelAnterior = FPesoEstavel;
        StringProcessada = false;
      }
      return;
    }

    double peso;
    if (!ExtrairPeso(s, peso)) return Recusa();
    FPeso = peso;
    if (FPeso == FPesoAnterior && !Reinicia)
      ++QuantidadeVezesPesoVerificado;
    else
      QuantidadeVezesPesoVerificado = 0;
    if (FormaEnvioPeso == 1)
      FPesoEstavel = true;
    else if (UtilizaEstabilizacaoBalanca == 1) {
      Decode(CaracterPesoEstavel, estavel_);
      FPesoEstavel = LerCaracterEstabilizacao(s) == estavel_;
    } else if (UtilizaEstabilizacaoBalanca == 0)
      FPesoEstavel = QuantidadeVezesPesoVerificado >= QuantidadeVerificacoesPeso;
    else
      FPesoEstavel = false;
  } catch (...) {
    return Restaura();
  }

  if (QuantidadeVerificacoesPeso == 0 && UtilizaEstabilizacaoBalanca == 0) FPesoEstavel = false;
  if (UtilizaProtocoloPrt1) FPesoEstavel = true;
  Reinicia = false;
  FPesoAnterior = FPeso;
  FPesoEstavelAnterior = FPesoEstavel;
  StringProcessada = true;
}

std::string TBalanca::geraStringLeitura(const std::string& str) {
  try {
    Text piece;
    Decode(str, piece);
    FStringSerial += piece;
    const long n = TamanhoBuffer == 0 ? 25 : TamanhoBuffer;
    if (static_cast<long>(FStringSerial.size()) < n) return std::string();
    Text result;
    const size_t p = CaracterInicioString >= 0 && CaracterInicioString <= 0xFFFF
                         ? FStringSerial.find(static_cast<char16_t>(CaracterInicioString))
                         : Text::npos;
    if (p != Text::npos) {
      const long a = static_cast<long>(p) + 1;
      if (static_cast<long>(FStringSerial.size()) - a >= n) {
        result = Copy(FStringSerial, a + 1, n);
        FStringSerial.erase(0, static_cast<size_t>(std::max(0L, a + n)));
      } else {
        FStringSerial.erase(0, static_cast<size_t>(a - 1));
      }
    }
    if (FStringSerial.size() > 200) FStringSerial.erase(0, FStringSerial.size() - 200);
    return Encode(result);
  } catch (...) {
    FStringSerial.clear();
    return std::string();
  }
}

bool TBalanca::ReconheceQuadro(const std::string& texto) const {
  Text all;
  Decode(texto, all);
  const bool comInicio = CaracterInicioString > 0 && CaracterInicioString <= 0xFFFF;
  const char16_t inicio = comInicio ? static_cast<char16_t>(CaracterInicioString) : 0;
  auto valido = [&](Text frame) {
    double v;
    if (ProtocoloCapturaPeso == 2) {
      if (std::count(frame.begin(), frame.end(), u'[') != 1 || std::count(frame.begin(), frame.end(), u']') != 1)
        return false;
      DeleteFirst(frame, u'[');
      DeleteFirst(frame, u']');
      if (std::count(frame.begin(), frame.end(), u'.') > 1) return false;
      if (!frame.empty() && frame[0] == u'U') frame.erase(0, 1);
      const char16_t sep = static_cast<char16_t>(static_cast<unsigned char>(forms::FormatSettings().DecimalSeparator));
      for (char16_t& c : frame)
        if (c == u'.') c = sep;
      return ReadNumber(frame, v);
    }
    if (TamanhoPeso <= 0) return false;
    const Text field = Copy(frame, PosicaoInicioPeso, TamanhoPeso);
    return field.size() == static_cast<size_t>(TamanhoPeso) && ReadField(field, v);
  };
  // Candidates run from each start character (or each line start) to the next line break or
  // start character.
  size_t i = 0;
  while (i < all.size()) {
    size_t b = i;
    if (comInicio) {
      b = all.find(inicio, i);
      if (b == Text::npos) return false;
    }
    size_t e = b + (comInicio ? 1 : 0);
    while (e < all.size() && all[e] != u'\r' && all[e] != u'\n' && !(comInicio && all[e] == inicio)) ++e;
    if (e > b && valido(all.substr(b, e - b))) return true;
    i = std::max(e, b + 1);
  }
  return false;
}
