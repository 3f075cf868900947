#pragma once
// Titles and collections as JSON: an object whose members are the property names of the
// bank-slip classes, nested as the classes own each other (Cedente with its ContaBancaria and
// its Banco, Sacado, SacadoAvalista, Endereco); dates as "YYYY-MM-DD", money as a decimal
// string with "."; enumerations by member name; a collection is {"Titulos": [...]} with its
// own properties beside. Unknown members and values of the wrong kind are refused with a
// message naming the member (forms::Exception).
#include <QJsonObject>
#include <memory>
#include <string>

#include "bankslip/cbCobranca.h"

namespace slipjson {

void LerTitulo(const QJsonObject& json, TcbTitulo& titulo);
void LerCobranca(const QJsonObject& json, TcbCobranca& cobranca);
// The JSON object of a file; fails with a message when the file is missing, not a regular
// file, too large, not an object, or repeats a member of an object (JSON readers keep one of
// the two silently).
QJsonObject LerArquivo(const std::string& file);
// Refuses a member repeated within one object, naming it; the text is valid JSON.
void ConferirMembrosRepetidos(const QByteArray& json);
// A date "YYYY-MM-DD" (every place a digit, a real day); fails naming the path.
forms::TDateTime LerData(const std::string& text, const std::string& path);

}  // namespace slipjson
