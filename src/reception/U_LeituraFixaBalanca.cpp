#include "reception/U_LeituraFixaBalanca.h"

#include <QString>
#include <cmath>

#include "forms/core/SysUtils.h"
#include "peripherals/Rotinas.h"

namespace {

QString Caractere(int codigo) {
  return codigo == 0 ? QString() : QString(QChar(static_cast<char16_t>(codigo)));
}

// 1-based position of c in s; 0 when absent (or when c is empty).
int Posicao(const QString& c, const QString& s) {
  if (c.isEmpty()) return 0;
  return static_cast<int>(s.indexOf(c)) + 1;
}

// Copy of n characters from the 1-based position p, or nothing when they are not all inside s.
bool Trecho(const QString& s, int p, int n, QString& out) {
  if (p < 1 || n < 0 || static_cast<qsizetype>(p) - 1 + n > s.size()) return false;
  out = s.mid(p - 1, n);
  return true;
}

double Escala(const std::string& numero, int decimais) {
  double v = 0;
  if (!forms::TryStrToFloat(numero, v) || !std::isfinite(v)) return 0;
  const double r = v / std::pow(10.0, decimais);
  return std::isfinite(r) ? r : 0;
}

std::string Texto(const QString& s) {
  return s.toStdString();
}

}  // namespace

std::string RetornaValorQuadro(const std::string& inicio, const std::string& fim, const std::string& texto) {
  if (inicio.empty() || fim.empty() || inicio == fim) return std::string();
  const QString a = QString::fromStdString(inicio);
  const QString b = QString::fromStdString(fim);
  QString resto = QString::fromStdString(texto);
  QString valor;
  for (;;) {
    const qsizetype i = resto.indexOf(a);
    const qsizetype j = resto.indexOf(b);
    if (i < 0 || j < 0) break;
    if (j > i) valor = resto.mid(i + a.size(), j - i - a.size());
    resto = resto.mid(j + b.size());
  }
  return Texto(valor);
}

bool TestaRealTexto(const std::string& texto) {
  const std::string t = forms::Trim(texto);
  if (t.empty()) return true;
  double v = 0;
  return forms::TryStrToFloat(t, v);
}

TLeituraFixaQuadro LeituraFixaQuadro(const TModeloBalancaFixa& modelo, const std::string& quadro) {
  TLeituraFixaQuadro r;
  const QString s = QString::fromStdString(quadro);
  const QString inicio = Caractere(modelo.CaracterInicio);
  const int q = Posicao(inicio, s);
  const int L = static_cast<int>(s.size());
  const bool digitron = modelo.Balanca == "DIGITRON";
  // The start character must be found before the last character (DIGITRON frames need none).
  if (!(q < L && (q >= 1 || digitron))) return r;

  if (modelo.Balanca == "TOLEDO") {
    QString c, w;
    if (!Trecho(s, q + 2, 1, c) || !Trecho(s, q + 4, 6, w)) return r;
    r.Valido = true;
    r.Estabilidade = Texto(c);
    const std::string peso = forms::Trim(Texto(w));
    r.Legivel = TestaRealTexto(peso) && !peso.empty();
    r.Leitura = r.Legivel ? Escala(peso, modelo.NumeroDecimais) : 0;
    return r;
  }
  if (modelo.Balanca == "LIDER") {
    const QString v = QString::fromStdString(
        RetornaValorQuadro(Texto(inicio), Texto(Caractere(modelo.CaracterFim)), quadro));
    r.Valido = true;
    if (v.isEmpty()) return r;  // no complete value: an empty reading
    const QString c = v.right(1);
    r.Estabilidade = Texto(c);
    QString w = v.left(v.indexOf(c));
    w.replace(QLatin1Char('.'), QLatin1Char(','));
    const std::string peso = forms::Trim(Texto(w));
    r.Legivel = !peso.empty() && TestaRealTexto(peso);
    r.Leitura = peso.empty() ? 0 : Escala(peso, modelo.NumeroDecimais);
    return r;
  }
  if (digitron) {
    QString c, w;
    if (!Trecho(s, modelo.PosicoesInicioEstab, 1, c)) return r;
    const QString corte = q == 0 ? s : s.mid(q - 1);
    if (!Trecho(corte, modelo.PosicoesInicioPeso, modelo.TamanhoString, w)) return r;
    r.Valido = true;
    r.Estabilidade = Texto(c);
    const std::string peso = SomenteNumeros(forms::Trim(Texto(w)));
    r.Legivel = !peso.empty();
    r.Leitura = peso.empty() ? 0 : Escala(peso, modelo.NumeroDecimais);
    return r;
  }
  r.Valido = true;  // another model: a valid frame without a reading
  return r;
}
