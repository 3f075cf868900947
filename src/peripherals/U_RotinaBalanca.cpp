#include "peripherals/U_RotinaBalanca.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

using Text = std::u16string;

// UTF-8 to UTF-16 into out (reused); invalid bytes become U+FFFD. A byte gives at most one
// unit (a four-byte sequence gives two), so the units are written into storage sized once.
void Decode(const std::string& in, Text& out) {
  const size_t n = in.size();
  out.resize(n);
  char16_t* o = out.data();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      *o++ = c;
      ++i;
      continue;
    }
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if ((c & 0xE0) == 0xC0 && i + 1 < n) {
      cp = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F);
      len = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < n) {
      cp = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
      len = 3;
    } else if ((c & 0xF8) == 0xF0 && i + 3 < n) {
      cp = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
      len = 4;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
    i += len;
  }
  out.resize(static_cast<size_t>(o - out.data()));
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

void Clean(const Text& frame, Text& out) {
  out.resize(frame.size());
  char16_t* o = out.data();
  for (char16_t c : frame)
    if (c != u'\r' && c != u'\n') *o++ = c;
  out.resize(static_cast<size_t>(o - out.data()));
}

using View = std::u16string_view;

// Powers of ten held exactly by a double.
constexpr double kPowers10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number as the process reads it: blanks around, a sign, digits with the decimal separator,
// an optional exponent. Up to 15 digits without exponent are read exactly by one division of
// two exact doubles (the correctly rounded value strtod gives); other numbers go to strtod.
bool ReadNumber(View s, double& out) {
  const char16_t sep =
      static_cast<char16_t>(static_cast<unsigned char>(forms::FormatSettings().DecimalSeparator));
  size_t b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  size_t i = b;
  bool negative = false;
  if (i < e && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  int digits = 0, decimals = 0;
  uint64_t mantissa = 0;
  while (i < e && s[i] >= u'0' && s[i] <= u'9') {
    mantissa = mantissa * 10 + static_cast<uint64_t>(s[i++] - u'0');
    ++digits;
  }
  if (i < e && s[i] == sep) {
    ++i;
    while (i < e && s[i] >= u'0' && s[i] <= u'9') {
      mantissa = mantissa * 10 + static_cast<uint64_t>(s[i++] - u'0');
      ++digits;
      ++decimals;
    }
  }
  if (digits == 0) return false;
  bool exponent = false;
  if (i < e && (s[i] == u'e' || s[i] == u'E')) {
    exponent = true;
    ++i;
    if (i < e && (s[i] == u'+' || s[i] == u'-')) ++i;
    int exp = 0;
    while (i < e && s[i] >= u'0' && s[i] <= u'9') {
      ++i;
      ++exp;
    }
    if (exp == 0) return false;
  }
  if (i != e) return false;
  if (!exponent && digits <= 15) {
    const double v = static_cast<double>(mantissa) / kPowers10[decimals];
    out = negative ? -v : v;
    return true;
  }
  // Long or with an exponent: the text, with "." for the separator, to strtod.
  char buf[128];
  if (e - b + 1 > sizeof buf) return false;
  size_t k = 0;
  for (size_t j = b; j < e; ++j) buf[k++] = s[j] == sep ? '.' : static_cast<char>(s[j]);
  buf[k] = 0;
  char* end = nullptr;
  const double v = std::strtod(buf, &end);
  if (end != buf + k || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Steps shared by the weight and weighing-number fields: drop the first comma and the first
// point; the field must then hold digits and blanks, with at most one more point; read it.
// The usual field (a few characters, up to 15 digits, "." or "," as the decimal separator) is
// checked and read in one pass on the stack; any other goes through the steps one by one.
bool ReadFieldSteps(View field, double& out) {
  Text copy(field);
  auto drop = [&](char16_t c) {
    const size_t p = copy.find(c);
    if (p != Text::npos) copy.erase(p, 1);
  };
  drop(u',');
  drop(u'.');
  Text check = copy;
  const size_t p = check.find(u'.');
  if (p != Text::npos) check.erase(p, 1);
  for (char16_t c : check)
    if (c != u' ' && (c < u'0' || c > u'9')) return false;
  return ReadNumber(View(copy), out);
}

bool ReadField(View field, double& out) {
  const char sep = forms::FormatSettings().DecimalSeparator;
  if (sep != '.' && sep != ',') return ReadFieldSteps(field, out);
  // What is left after the first comma and the first point may hold blanks before and after
  // the number, digits, and one more point: the separator when it is ".", else no number.
  enum { Leading, Whole, Fraction, Trailing } state = Leading;
  bool comma = false, point = false, another = false;
  int digits = 0, decimals = 0;
  uint64_t mantissa = 0;
  for (char16_t c : field) {
    if (c == u',' && !comma) {
      comma = true;
      continue;
    }
    if (c == u'.' && !point) {
      point = true;
      continue;
    }
    if (c >= u'0' && c <= u'9') {
      if (state == Trailing) return false;
      if (state == Leading) state = Whole;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - u'0');
      ++digits;
      if (state == Fraction) ++decimals;
    } else if (c == u' ') {
      if (state != Leading) state = Trailing;
    } else if (c == u'.' && !another) {
      another = true;
      if (sep != '.' || state == Fraction || state == Trailing) return false;
      state = Fraction;
    } else {
      return false;
    }
    if (digits > 15) return ReadFieldSteps(field, out);
  }
  if (digits == 0) return false;
  out = static_cast<double>(mantissa) / kPowers10[decimals];
  return true;
}

// Copy(s, index, count) as a view, 1-based index: out-of-range parts are left out.
View Slice(View s, long index, long count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<long>(s.size())) return View();
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

// Copy(frame without its line breaks, index, count). A field that ends before the frame's first
// line break is read from the frame itself; otherwise the frame is cleaned into `scratch`.
View CleanSlice(const Text& frame, long index, long count, Text& scratch) {
  if (count > 0) {
    const size_t need = static_cast<size_t>(std::max(index, 1L) - 1 + count);
    if (need <= frame.size()) {
      size_t k = 0;
      while (k < need && frame[k] != u'\r' && frame[k] != u'\n') ++k;
      if (k == need) return Slice(View(frame).substr(0, need), index, count);
    }
  }
  Clean(frame, scratch);
  return Slice(scratch, index, count);
}

}  // namespace

std::u16string TBalanca::LerCaracterEstabilizacao(const Text& frame) {
  Clean(frame, clean_);
  return Copy(clean_, PosicaoCaracterEstabilizacao, 1);
}

double TBalanca::FatorDecimais() const {
  return CasasDecimaisPeso >= 0 && CasasDecimaisPeso <= 22 ? kPowers10[CasasDecimaisPeso]
                                                           : std::pow(10.0, CasasDecimaisPeso);
}

bool TBalanca::ExtrairPeso(const Text& frame, double& peso) {
  double v;
  if (!ReadField(CleanSlice(frame, PosicaoInicioPeso, TamanhoPeso, clean_), v)) return false;
  peso = v / FatorDecimais();
  return true;
}

double TBalanca::ExtrairSequenciaPesagem(const Text& frame) {
  Clean(frame, clean_);
  const Text rest = Copy(clean_, PosicaoInicioIndicadorPesagem, static_cast<long>(clean_.size()) + 1);
  TamanhoIndicadorPesagem = static_cast<int16_t>(Pos(u' ', rest));
  PosicaoInicioPeso = static_cast<int16_t>(PosicaoInicioIndicadorPesagem + TamanhoIndicadorPesagem);
  double v;
  if (!ReadField(Slice(clean_, PosicaoInicioIndicadorPesagem, TamanhoIndicadorPesagem), v))
    return vSeqPesagemAnterior;
  return v;
}

bool TBalanca::ExtrairPesoProtocolo2(const Text& frame, double& peso) {
  // The frame without line breaks, its first "[" and first "]", points as the separator.
  const char16_t sep =
      static_cast<char16_t>(static_cast<unsigned char>(forms::FormatSettings().DecimalSeparator));
  char16_t stack[64];
  if (frame.size() > sizeof stack / sizeof stack[0]) clean_.resize(frame.size());
  char16_t* const first = frame.size() > sizeof stack / sizeof stack[0] ? clean_.data() : stack;
  char16_t* o = first;
  bool open = false, close = false;
  for (char16_t c : frame) {
    if (c == u'\r' || c == u'\n') continue;
    if (c == u'[' && !open) {
      open = true;
      continue;
    }
    if (c == u']' && !close) {
      close = true;
      continue;
    }
    *o++ = c == u'.' ? sep : c;
  }
  const View t(first, static_cast<size_t>(o - first));
  const bool estavel = !t.empty() && (t[0] == u'-' || (t[0] >= u'0' && t[0] <= u'9'));
  View number_text = t;
  if (!t.empty() && t[0] == u'U') number_text.remove_prefix(1);
  double number;
  if (!ReadNumber(number_text, number)) return false;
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
    // Without its first "[", "]" and ".", the frame holds no other bracket or point, and a "U"
    // only as its first character. One pass: `at` is the position in the frame so reduced.
    bool open = false, close = false, point = false;
    size_t at = 0;
    for (char16_t c : s) {
      if (c == u'[') {
        if (open) return Restaura();
        open = true;
      } else if (c == u']') {
        if (close) return Restaura();
        close = true;
      } else if (c == u'.') {
        if (point) return Restaura();
        point = true;
      } else {
        if (c == u'U' && at > 0) return Restaura();
        ++at;
      }
    }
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
      if (estavelFonte_ != CaracterPesoEstavel) {
        estavelFonte_ = CaracterPesoEstavel;
        Decode(estavelFonte_, estavel_);
      }
      FPesoEstavel = CleanSlice(s, PosicaoCaracterEstabilizacao, 1, clean_) == View(estavel_);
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
