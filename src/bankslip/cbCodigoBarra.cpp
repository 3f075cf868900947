// The 44-digit bank-slip code (bank, currency, general check digit, due-date factor, value,
// free field), its digitable line and interleaved 2 of 5 image, the check-digit routines and
// the due-date factor.
#include <QImage>
#include <cmath>
#include <cstring>

#include "bankslip/cbCobranca.h"
#include "bankslip/modulos/ModulosBanco.h"
#include "forms/core/StrUtils.h"

namespace {

std::string Fmt(const char* message, const std::string& arg) {
  return forms::StringReplace(message, "%s", arg, forms::rfReplaceAll);
}

// The value of a decimal digit; the platform's conversion error for anything else.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return static_cast<int>(forms::StrToInt(std::string(1, c)));  // throws EConvertError
}

int Modulo11Remainder(const std::string& digits, int maxWeight) {
  if (maxWeight < 2) maxWeight = 2;
  int sum = 0, weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += DigitValue(*it) * weight;
    weight = weight >= maxWeight ? 2 : weight + 1;
  }
  return sum % 11;
}

const char* const kPatterns[10] = {"00110", "10001", "01001", "11000", "00101",
                                   "10100", "01100", "00011", "10010", "01010"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Check digits and factor.

std::string ObterFatorVencimento(forms::TDateTime data) {
  static const double kBase1997 = forms::EncodeDate(1997, 10, 7);
  static const double kBase2025 = forms::EncodeDate(2025, 2, 22);
  // Day numbers of 0001-01-01 to 9999-12-31 only.
  if (!std::isfinite(data) || data < -693593 || data >= 2958466)
    throw forms::Exception("A data de vencimento " + std::to_string(data) + " não é uma data válida");
  const double day = std::floor(data);
  // No due date: "0000", the factor of a slip without a due date.
  if (data == 0) return "0";
  // A date before the factor's base has no factor: its code would read as a slip without due date.
  if (day < kBase1997)
    throw forms::Exception(
        "A data de vencimento " + forms::DateToStr(data) +
        " é anterior a 07/10/1997, a data base do fator de vencimento do código de barras");
  if (day >= kBase2025) {
    // From 2025-02-22 the factor restarts at 1000 and, on reaching 9999, again at 1000.
    const int64_t days = static_cast<int64_t>(day - kBase2025);
    return std::to_string(1000 + days % 9000);
  }
  return std::to_string(static_cast<int64_t>(day - kBase1997));
}

std::string DigitoModulo10(const std::string& Digitos) {
  int sum = 0, weight = 2;
  for (auto it = Digitos.rbegin(); it != Digitos.rend(); ++it) {
    int p = DigitValue(*it) * weight;
    sum += p / 10 + p % 10;
    weight = weight == 2 ? 1 : 2;
  }
  int d = 10 - sum % 10;
  return std::to_string(d == 10 ? 0 : d);
}

std::string DigitoModulo11(const std::string& Digitos, int PesoMaximo, bool Resto) {
  int r = Modulo11Remainder(Digitos, PesoMaximo);
  if (Resto) return std::to_string(r);
  int d = 11 - r;
  return std::to_string(d > 9 ? 0 : d);
}

std::string DigitoModulo11Base9(const std::string& Digitos) {
  return DigitoModulo11(Digitos, 9, false);
}

std::string DigitoPesos1973(const std::string& Digitos) {
  static const std::string kWeights = "019731973197319731973";
  if (Digitos.size() > kWeights.size())
    throw forms::Exception("O número " + Digitos + " tem mais de " + std::to_string(kWeights.size()) +
                           " dígitos para os pesos 1973");
  int sum = 0;
  for (size_t i = 0; i < Digitos.size(); ++i) sum += DigitValue(Digitos[i]) * (kWeights[i] - '0');
  return std::to_string(sum % 10);
}

std::string DigitoModulo11Alternativo(const std::string& Digitos, int PesoMaximo, bool Resto) {
  int r = Modulo11Remainder(Digitos, PesoMaximo);
  if (Resto) return std::to_string(r);
  if (r == 0) return "1";
  if (r == 1) return "0";
  return std::to_string(11 - r);
}

// ---------------------------------------------------------------------------------------------
// The code of a title.

const char* const kValorZeroRegistrado =
    "O valor do documento 0.00 deve ser maior que zero: um título de cobrança registrada leva o seu valor";

std::string ValorCodigoBarra(Currency valor) {
  if (valor < Currency())
    throw forms::Exception("O valor do documento " + valor.ToString(2) + " não pode ser negativo");
  if (valor.Raw() % 100 != 0)
    throw forms::Exception("O valor do documento " + valor.ToString(4) +
                           " tem mais de duas casas decimais: o código de barras leva centavos");
  const int64_t cents = valor.Cents();
  if (cents > 9999999999LL)
    throw forms::Exception("O valor do documento " + valor.ToString(2) +
                           " não cabe nas dez posições de valor do código de barras");
  std::string value = std::to_string(cents);
  value.insert(0, 10 - value.size(), '0');
  return value;
}

std::string ComporCodigoBarra(const TcbTitulo& titulo, std::string* campoLivre) {
  const std::string accountCode = CodigoBanco3(titulo.Cedente().ContaBancaria().Banco().Codigo());
  // An account of bank 229 is coded as 237; no module serves 229, so such titles are refused
  // with a message naming 229, the bank looked up.
  const std::string bankText = accountCode == "229" ? std::string("237") : accountCode;
  const std::string factor = AjustarTexto(ObterFatorVencimento(titulo.DataVencimento), 4, false, '0');
  const std::string value = ValorCodigoBarra(titulo.ValorDocumento);

  std::unique_ptr<TcbModuloBanco> m = ProcurarModuloBanco(accountCode);
  if (!m) throw forms::Exception(Fmt("Os boletos para o banco %s não estão disponíveis", accountCode));
  if (!m->GetCampoLivreCodigoBarra)
    throw forms::Exception(
        Fmt("A geração de código de barras para títulos do banco %s não está disponível", accountCode));
  const std::string free = m->GetCampoLivreCodigoBarra(titulo);
  bool digits = free.size() == 25;
  for (char c : free) digits = digits && c >= '0' && c <= '9';
  if (!digits)
    throw forms::Exception(
        Fmt("O campo livre do código de barras do banco %s não tem 25 dígitos: ", accountCode) + free);

  // A code without value asks the payer for the amount: a slip of unregistered collection may be
  // one, a registered title is registered with its value.
  if (titulo.ValorDocumento == Currency() && titulo.CobrancaRegistrada == 1)
    throw forms::Exception(kValorZeroRegistrado);

  const std::string joined = bankText + "9" + factor + value + free;
  if (campoLivre) *campoLivre = free;
  std::string dv = DigitoModulo11(joined, 9, false);
  if (dv == "0") dv = "1";
  return joined.substr(0, 4) + dv + joined.substr(4);
}

std::unique_ptr<TcbCobCodBar> TcbTitulo::CodigoBarra() {
  auto result = std::make_unique<TcbCobCodBar>();
  std::string free;
  result->Codigo = ComporCodigoBarra(*this, &free);
  ChaveASBACE = CodigoBanco3(Cedente().ContaBancaria().Banco().Codigo()) == "021" ? free : std::string();
  return result;
}

// ---------------------------------------------------------------------------------------------
// Digitable line and barcode.

std::string TcbCobCodBar::LinhaDigitavel() const {
  auto c = [this](int pos, int len) { return forms::Copy(Codigo, pos, len); };
  std::string g1 = c(1, 4) + c(20, 5);
  g1 += DigitoModulo10(g1);
  std::string g2 = c(25, 10);
  g2 += DigitoModulo10(g2);
  std::string g3 = c(35, 10);
  g3 += DigitoModulo10(g3);
  auto dotted = [](const std::string& g) { return forms::Copy(g, 1, 5) + "." + forms::Copy(g, 6, 64); };
  return dotted(g1) + " " + dotted(g2) + " " + dotted(g3) + " " + c(5, 1) + " " + c(6, 14);
}

std::string TcbCobCodBar::ObterSequenciaBarras() const {
  std::vector<const char*> patterns;
  patterns.reserve(Codigo.size() + 1);
  for (char ch : Codigo) {
    if (ch < '0' || ch > '9') return "Erro";
    patterns.push_back(kPatterns[ch - '0']);
  }
  if (patterns.size() % 2 == 1) patterns.insert(patterns.begin(), kPatterns[0]);
  std::string out = "0000";
  out.reserve(4 + patterns.size() * 5 + 3);
  for (size_t i = 0; i + 1 < patterns.size(); i += 2) {
    for (int k = 0; k < 5; ++k) {
      out += patterns[i][k];
      out += patterns[i + 1][k];
    }
  }
  out += "100";
  return out;
}

QImage TcbCobCodBar::Imagem() const {
  const std::string seq = ObterSequenciaBarras();
  if (seq == "Erro") {
    // Width 0 (no elements): an image with nothing to draw on; the element string says "Erro".
    return QImage(0, 50, QImage::Format_RGB32);
  }
  int width = 0;
  for (char e : seq) width += e == '1' ? 3 : 1;
  QImage img(width, 50, QImage::Format_RGB32);
  // One row of lines, then the same row over the full height.
  QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(0));
  int x = 0;
  for (size_t i = 0; i < seq.size(); ++i) {
    const int w = seq[i] == '1' ? 3 : 1;
    const QRgb colour = i % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    for (int dx = 0; dx < w; ++dx) row[x + dx] = colour;
    x += w;
  }
  for (int y = 1; y < img.height(); ++y)
    std::memcpy(img.scanLine(y), row, static_cast<size_t>(width) * sizeof(QRgb));
  return img;
}
