#pragma once
// Printer-command layouts: a label stored as printer-command text with "<<COLUMN>>" and
// "<<UNICODE COLUMN>>" placeholders, per print resolution, and an SQL query that supplies the
// values from the values a label batch offers (TParametrosEtiquetaList).
#include <memory>
#include <string>
#include <vector>

#include "db/Variant.h"

// One offered value. tipoDados: 1 text, 3 integer, 6 floating point, 11 date-time.
struct TParametrosEtiqueta {
  std::string nome;
  db::Variant valor;
  int tipoDados = 1;
};

// The offered values; owns its items.
class TParametrosEtiquetaList {
 public:
  int Add(std::unique_ptr<TParametrosEtiqueta> Value);
  TParametrosEtiqueta* Get(int Index) const { return items_.at(static_cast<size_t>(Index)).get(); }
  int Count() const { return static_cast<int>(items_.size()); }
  // The first item whose name equals ParamName, both upper-cased; null when none.
  TParametrosEtiqueta* GetParam(const std::string& ParamName) const;

 private:
  std::vector<std::unique_ptr<TParametrosEtiqueta>> items_;
};

// Prints every row of the layout's query with its template to the port. Raises forms::Exception
// with the message to show when the label cannot be printed (also when nothing would be sent:
// a resolution without template, a query without rows).
bool ImprimirLayoutZPL(const TParametrosEtiquetaList& parametros, const std::string& porta, double idLayout);

// The template with its placeholders filled from one row, in one pass: a substituted value is
// never scanned again. `colunas` are the row's column names and values as text, in order; a
// placeholder is filled only when the template holds it written with the column's exact case
// (then every spelling of it is filled). Values are data in ZPL (LimparValorZPL).
std::string PreencherLayoutZPL(const std::string& modelo,
                               const std::vector<std::pair<std::string, std::string>>& colunas);

// The printer language a label is written in: what of a value it would read as a command.
enum class TLinguagemEtiqueta {
  Texto,  // lines of text (field layouts, spooled files, text queues): a line break starts a line
  ZPL,    // also '^' and '~', which start a command
};
// A value as data in that language: each line break (CR LF, CR or LF) becomes one blank, and in
// ZPL each '^' and '~' becomes a blank too; everything else stays as it is.
std::string LimparValorEtiqueta(const std::string& valor, TLinguagemEtiqueta linguagem);
// A value as it may go into printer-command text (ZPL).
std::string LimparValorZPL(const std::string& valor);
// Whether a layout's own text is ZPL: it holds the start of a label format, "^XA".
bool TextoZPL(const std::string& texto);
