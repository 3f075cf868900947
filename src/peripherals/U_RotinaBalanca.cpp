#include "peripherals/U_RotinaBalanca.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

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

// The helpers below read a frame either as bytes (C = char, every byte below 0x80, so a byte is
// one character) or as UTF-16 units (C = char16_t); characters compare by their code.
template <class C>
using ViewOf = std::basic_string_view<C>;
template <class C>
using TextOf = std::basic_string<C>;

// Every byte below 0x80, eight at a time (the last eight overlapping the ones before).
bool Ascii(const std::string& s) {
  const char* p = s.data();
  const size_t n = s.size();
  if (n < 8) {
    for (size_t i = 0; i < n; ++i)
      if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
  }
  uint64_t any = 0, w;
  for (size_t i = 0; i + 8 <= n; i += 8) {
    std::memcpy(&w, p + i, 8);
    any |= w;
  }
  std::memcpy(&w, p + n - 8, 8);
  return ((any | w) & 0x8080808080808080ull) == 0;
}

// The code of a character (bytes are unsigned).
template <class C>
char16_t Unit(C c) {
  return static_cast<char16_t>(static_cast<std::make_unsigned_t<C>>(c));
}

template <class C>
void Clean(ViewOf<C> frame, TextOf<C>& out) {
  out.resize(frame.size());
  C* o = out.data();
  for (C c : frame)
    if (c != '\r' && c != '\n') *o++ = c;
  out.resize(static_cast<size_t>(o - out.data()));
}

// 1-based position of c, 0 when absent.
template <class C>
long Pos(C c, ViewOf<C> s) {
  const size_t p = s.find(c);
  return p == ViewOf<C>::npos ? 0 : static_cast<long>(p) + 1;
}

// Powers of ten held exactly by a double.
constexpr double kPowers10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number as the process reads it: blanks around, a sign, digits with the decimal separator
// `sep`, an optional exponent. Up to 15 digits without exponent are read exactly by one
// division of two exact doubles (the correctly rounded value strtod gives); other numbers go to
// strtod.
template <class C>
bool ReadNumber(ViewOf<C> s, char sepByte, double& out) {
  const char16_t sep = static_cast<char16_t>(static_cast<unsigned char>(sepByte));
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  size_t i = b;
  bool negative = false;
  if (i < e && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int digits = 0, decimals = 0;
  uint64_t mantissa = 0;
  while (i < e && s[i] >= '0' && s[i] <= '9') {
    mantissa = mantissa * 10 + static_cast<uint64_t>(s[i++] - '0');
    ++digits;
  }
  if (i < e && Unit(s[i]) == sep) {
    ++i;
    while (i < e && s[i] >= '0' && s[i] <= '9') {
      mantissa = mantissa * 10 + static_cast<uint64_t>(s[i++] - '0');
      ++digits;
      ++decimals;
    }
  }
  if (digits == 0) return false;
  bool exponent = false;
  if (i < e && (s[i] == 'e' || s[i] == 'E')) {
    exponent = true;
    ++i;
    if (i < e && (s[i] == '+' || s[i] == '-')) ++i;
    int exp = 0;
    while (i < e && s[i] >= '0' && s[i] <= '9') {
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
  for (size_t j = b; j < e; ++j) buf[k++] = Unit(s[j]) == sep ? '.' : static_cast<char>(s[j]);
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
template <class C>
bool ReadFieldSteps(ViewOf<C> field, char sep, double& out) {
  TextOf<C> copy(field);
  auto drop = [&](C c) {
    const size_t p = copy.find(c);
    if (p != TextOf<C>::npos) copy.erase(p, 1);
  };
  drop(',');
  drop('.');
  TextOf<C> check = copy;
  const size_t p = check.find('.');
  if (p != TextOf<C>::npos) check.erase(p, 1);
  for (C c : check)
    if (c != ' ' && (c < '0' || c > '9')) return false;
  return ReadNumber(ViewOf<C>(copy), sep, out);
}

template <class C>
bool ReadField(ViewOf<C> field, char sep, double& out) {
  if (sep != '.' && sep != ',') return ReadFieldSteps(field, sep, out);
  // The usual field: up to 15 digits and nothing else.
  if (!field.empty() && field.size() <= 15) {
    uint64_t whole = 0;
    size_t i = 0;
    for (; i < field.size(); ++i) {
      const unsigned d = static_cast<unsigned>(field[i]) - '0';
      if (d > 9) break;
      whole = whole * 10 + d;
    }
    if (i == field.size()) {
      out = static_cast<double>(whole);
      return true;
    }
  }
  // What is left after the first comma and the first point may hold blanks before and after
  // the number, digits, and one more point: the separator when it is ".", else no number.
  enum { Leading, Whole, Fraction, Trailing } state = Leading;
  bool comma = false, point = false, another = false;
  int digits = 0, decimals = 0;
  uint64_t mantissa = 0;
  for (C c : field) {
    if (c == ',' && !comma) {
      comma = true;
      continue;
    }
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c >= '0' && c <= '9') {
      if (state == Trailing) return false;
      if (state == Leading) state = Whole;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      ++digits;
      if (state == Fraction) ++decimals;
    } else if (c == ' ') {
      if (state != Leading) state = Trailing;
    } else if (c == '.' && !another) {
      another = true;
      if (sep != '.' || state == Fraction || state == Trailing) return false;
      state = Fraction;
    } else {
      return false;
    }
    if (digits > 15) return ReadFieldSteps(field, sep, out);
  }
  if (digits == 0) return false;
  out = static_cast<double>(mantissa) / kPowers10[decimals];
  return true;
}

// Copy(s, index, count) as a view, 1-based index: out-of-range parts are left out.
template <class C>
ViewOf<C> Slice(ViewOf<C> s, long index, long count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<long>(s.size())) return ViewOf<C>();
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

// The position of the frame's first line break (its size when it has none).
template <class C>
size_t FirstBreak(ViewOf<C> frame) {
  size_t k = 0;
  if constexpr (std::is_same_v<C, char>) {
    // Eight bytes at a time: the high bit of each byte equal to CR or LF (the lowest such bit is
    // exact, which is all that is read).
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    for (; k + 8 <= frame.size(); k += 8) {
      uint64_t w;
      std::memcpy(&w, frame.data() + k, 8);
      const uint64_t cr = w ^ (kOnes * '\r'), lf = w ^ (kOnes * '\n');
      const uint64_t hits = (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHigh;
      if (hits) return k + static_cast<size_t>(__builtin_ctzll(hits)) / 8;
    }
  }
  while (k < frame.size() && frame[k] != '\r' && frame[k] != '\n') ++k;
  return k;
}

// Copy(frame without its line breaks, index, count), `breakAt` the frame's first line break. A
// field that ends before it is read from the frame itself; otherwise the frame is cleaned into
// `scratch`.
template <class C>
[[gnu::always_inline]] inline ViewOf<C> CleanSlice(ViewOf<C> frame, size_t breakAt, long index, long count,
                                                   TextOf<C>& scratch) {
  if (count > 0) {
    const long from = std::max(index, 1L) - 1;
    if (static_cast<size_t>(from + count) <= breakAt)
      return frame.substr(static_cast<size_t>(from), static_cast<size_t>(count));
  }
  Clean(frame, scratch);
  return Slice(ViewOf<C>(scratch), index, count);
}

// The same characters, by their codes.
template <class C>
bool SameUnits(ViewOf<C> a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Unit(a[i]) != b[i]) return false;
  return true;
}

}  // namespace

template <class C>
std::basic_string<C>& TBalanca::Scratch() {
  if constexpr (std::is_same_v<C, char>)
    return cleanBytes_;
  else
    return clean_;
}

double TBalanca::FatorDecimais() const {
  return CasasDecimaisPeso >= 0 && CasasDecimaisPeso <= 22 ? kPowers10[CasasDecimaisPeso]
                                                           : std::pow(10.0, CasasDecimaisPeso);
}

template <class C>
bool TBalanca::ExtrairPeso(ViewOf<C> frame, size_t breakAt, char sep, double& peso) {
  double v;
  if (!ReadField(CleanSlice(frame, breakAt, PosicaoInicioPeso, TamanhoPeso, Scratch<C>()), sep, v))
    return false;
  peso = v / FatorDecimais();
  return true;
}

template <class C>
double TBalanca::ExtrairSequenciaPesagem(ViewOf<C> frame, char sep) {
  TextOf<C>& clean = Scratch<C>();
  Clean(frame, clean);
  const ViewOf<C> rest =
      Slice(ViewOf<C>(clean), PosicaoInicioIndicadorPesagem, static_cast<long>(clean.size()) + 1);
  TamanhoIndicadorPesagem = static_cast<int16_t>(Pos(C(' '), rest));
  PosicaoInicioPeso = static_cast<int16_t>(PosicaoInicioIndicadorPesagem + TamanhoIndicadorPesagem);
  double v;
  if (!ReadField(Slice(ViewOf<C>(clean), PosicaoInicioIndicadorPesagem, TamanhoIndicadorPesagem), sep, v))
    return vSeqPesagemAnterior;
  return v;
}

// The weight of a bracketed frame's reading ("012,50", "U012,50" while unstable).
template <class C>
bool TBalanca::ExtrairPesoProtocolo2(ViewOf<C> t, char sepByte, double& peso) {
  const bool estavel = !t.empty() && (t[0] == '-' || (t[0] >= '0' && t[0] <= '9'));
  ViewOf<C> number_text = t;
  if (!t.empty() && t[0] == 'U') number_text.remove_prefix(1);
  double number;
  if (!ReadNumber(number_text, sepByte, number)) return false;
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
  // A frame of ASCII bytes, read with an ASCII separator, is parsed on its bytes: there a byte is
  // a character and a UTF-16 unit. Any other is decoded first.
  const char sep = forms::FormatSettings().DecimalSeparator;
  if (static_cast<unsigned char>(sep) < 0x80 && Ascii(stringBalanca))
    return Processar(std::string_view(stringBalanca), sep);
  Decode(stringBalanca, frame_);
  Processar(std::u16string_view(frame_), sep);
}

template <class C>
void TBalanca::Processar(ViewOf<C> s, char sep) {
  if (TamanhoBuffer >= 1) {
    if (s.size() > static_cast<size_t>(TamanhoBuffer)) s = s.substr(0, static_cast<size_t>(TamanhoBuffer));
    if (s.size() < static_cast<size_t>(TamanhoBuffer)) return Restaura();
  }

  if (FormaEnvioPeso == 1) {
    const double seq = ExtrairSequenciaPesagem(s, sep);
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

  // A bracketed frame, reduced to its reading: without its line breaks and its "[" and "]",
  // the decimal separator for its point.
  C stack[64];
  ViewOf<C> reading;
  if (ProtocoloCapturaPeso == 2) {
    // Without its first "[", "]" and ".", the frame holds no other bracket or point, and a "U"
    // only as its first character. One pass: `at` is the position in the frame so reduced.
    TextOf<C>& clean = Scratch<C>();
    if (s.size() > sizeof stack / sizeof stack[0]) clean.resize(s.size());
    C* const first = s.size() > sizeof stack / sizeof stack[0] ? clean.data() : stack;
    C* o = first;
    bool open = false, close = false, point = false;
    size_t at = 0;
    for (C c : s) {
      if (c == '[') {
        if (open) return Restaura();
        open = true;
      } else if (c == ']') {
        if (close) return Restaura();
        close = true;
      } else if (c == '.') {
        if (point) return Restaura();
        point = true;
        *o++ = static_cast<C>(static_cast<unsigned char>(sep));
      } else {
        if (c == 'U' && at > 0) return Restaura();
        ++at;
        if (c != '\r' && c != '\n') *o++ = c;
      }
    }
    reading = ViewOf<C>(first, static_cast<size_t>(o - first));
    StringProcessada = true;
  }

  try {
    if (ProtocoloCapturaPeso == 2) {
      double peso;
      if (!ExtrairPesoProtocolo2(reading, sep, peso)) return Recusa();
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
    const size_t breakAt = FirstBreak(s);
    if (!ExtrairPeso(s, breakAt, sep, peso)) return Recusa();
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
      FPesoEstavel = SameUnits(CleanSlice(s, breakAt, PosicaoCaracterEstabilizacao, 1, Scratch<C>()),
                               std::u16string_view(estavel_));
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

// A frame is the text after the start character: TamanhoBuffer characters (25 when unset), or
// fewer when the next start character comes first. A scale whose frames are shorter than the
// buffer gives every frame, not one in three, and a frame cut short (its end lost) is read on its
// own as the short frame it is, never glued to the start of the next one.
std::string TBalanca::geraStringLeitura(const std::string& str) {
  try {
    Text piece;
    Decode(str, piece);
    FStringSerial += piece;
    const size_t n = TamanhoBuffer <= 0 ? 25 : static_cast<size_t>(TamanhoBuffer);
    Text result;
    const bool temInicio = CaracterInicioString >= 0 && CaracterInicioString <= 0xFFFF;
    const char16_t inicio = static_cast<char16_t>(CaracterInicioString);
    // Two start characters in a row hold no frame: the next one is looked for.
    while (result.empty()) {
      const size_t p = temInicio ? FStringSerial.find(inicio) : Text::npos;
      if (p == Text::npos) break;
      const size_t a = p + 1;
      const size_t fim = std::min(FStringSerial.find(inicio, a), a + n);
      if (fim > FStringSerial.size()) {
        FStringSerial.erase(0, p);  // the frame completes with later reads
        break;
      }
      result = FStringSerial.substr(a, fim - a);
      FStringSerial.erase(0, fim);
    }
    if (FStringSerial.size() > 200) FStringSerial.erase(0, FStringSerial.size() - 200);
    return Encode(result);
  } catch (...) {
    FStringSerial.clear();
    return std::string();
  }
}
