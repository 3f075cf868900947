#pragma once
// The small conversions the reception windows share. Each name says its direction: what it
// reads and what it gives back.
#include <string>

#include "db/TQuery.h"
#include "db/Variant.h"

class QLineEdit;

namespace recepcao {

// Whether a field or a value holds nothing: null, or blanks only.
bool CampoVazio(const db::TField& f);
bool ValorVazio(const db::Variant& v);

// A value as a number: 0 when it holds nothing.
double NumeroDoValor(const db::Variant& v);

// A number as a value: null when it is 0 (columns that keep "no value" as null).
db::Variant ValorOuNuloSeZero(double v);

// Text as a number in the station's format; `padrao` when the text is empty or unreadable.
double NumeroDoTexto(const std::string& texto, double padrao = 0);
double NumeroDoEdit(const QLineEdit* e, double padrao = 0);

// Text typed or shown in a weighing field as a number: the station's format first, then a
// decimal point; 0 when the text is empty or unreadable.
double NumeroDigitado(const std::string& texto);

// Text as a number that must be one: 0 when the text is empty, an error when it is unreadable.
double NumeroObrigatorio(const std::string& texto);

// Text as a date that must be one (a day number): 0 when the text is empty, an error when it is
// unreadable.
double DataObrigatoria(const std::string& texto);

// A field as text: empty when it is null.
std::string TextoDoCampo(const db::TField& f);

// An edit's text without surrounding blanks.
std::string TextoDoEdit(const QLineEdit* e);

}  // namespace recepcao
