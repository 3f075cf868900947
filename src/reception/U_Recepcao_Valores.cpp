#include "reception/U_Recepcao_Valores.h"

#include <QLineEdit>

#include "forms/core/SysUtils.h"

namespace recepcao {

bool CampoVazio(const db::TField& f) {
  return f.IsNull() || forms::Trim(f.AsString()).empty();
}

bool ValorVazio(const db::Variant& v) {
  return v.IsNull() || forms::Trim(v.AsString()).empty();
}

double NumeroDoValor(const db::Variant& v) {
  return ValorVazio(v) ? 0 : v.AsFloat();
}

db::Variant ValorOuNuloSeZero(double v) {
  return v == 0 ? db::Variant() : db::Variant(v);
}

double NumeroDoTexto(const std::string& texto, double padrao) {
  double v = 0;
  return forms::TryStrToFloat(forms::Trim(texto), v) ? v : padrao;
}

double NumeroDoEdit(const QLineEdit* e, double padrao) {
  return NumeroDoTexto(e->text().toStdString(), padrao);
}

double NumeroDigitado(const std::string& texto) {
  const std::string t = forms::Trim(texto);
  if (t.empty()) return 0;
  double v = 0;
  if (forms::TryStrToFloat(t, v)) return v;
  forms::TFormatSettings ponto = forms::FormatSettings();
  ponto.DecimalSeparator = '.';
  ponto.ThousandSeparator = ',';
  if (forms::TryStrToFloat(t, v, ponto)) return v;
  return 0;
}

double NumeroObrigatorio(const std::string& texto) {
  const std::string t = forms::Trim(texto);
  return t.empty() ? 0 : forms::StrToFloat(t);
}

double DataObrigatoria(const std::string& texto) {
  const std::string t = forms::Trim(texto);
  return t.empty() ? 0 : forms::StrToDate(t);
}

std::string TextoDoCampo(const db::TField& f) {
  return f.IsNull() ? std::string() : f.AsString();
}

std::string TextoDoEdit(const QLineEdit* e) {
  return forms::Trim(e->text().toStdString());
}

}  // namespace recepcao
