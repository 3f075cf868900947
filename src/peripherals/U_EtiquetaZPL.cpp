/*
 * Prints labels from layouts kept in the database. The station's configured resolution picks one
 * of three stored templates, and the layout's own SQL runs with the parameters the caller put in
 * the list. Each row of the result fills the template once, and the finished text goes to the port
 * before the next row is read. Values are cleaned on their way into the template, so that data
 * cannot break the label's commands. Whatever prevents a label from being produced is raised as an
 * exception with a message for the operator.
 */
#include "peripherals/U_EtiquetaZPL.h"

#include <map>

#include "base/U_VESKA.h"
#include "db/TQuery.h"
#include "forms/core/Exception.h"
#include "forms/core/StrUtils.h"
#include "forms/core/SysUtils.h"
#include "peripherals/U_EnvioPortaImpressora.h"

// The list takes ownership of the parameter and returns its zero-based position.
int TParametrosEtiquetaList::Add(std::unique_ptr<TParametrosEtiqueta> Value) {
  items_.push_back(std::move(Value));
  return static_cast<int>(items_.size()) - 1;
}

// The search ignores case and stops at the first match, so of two parameters with the same name
// the one added earlier wins. The pointer still belongs to the list; null means that no such name
// was added.
TParametrosEtiqueta* TParametrosEtiquetaList::GetParam(const std::string& ParamName) const {
  const std::string procurado = forms::AnsiUpperCase(ParamName);
  for (const auto& item : items_)
    if (forms::AnsiUpperCase(item->nome) == procurado) return item.get();
  return nullptr;
}

// A line break becomes a single space in either language, with CR LF counted as one break. ZPL
// also loses '^' and '~', which start its commands: "A", CR LF, "B^C" comes out as "A B C".
std::string LimparValorEtiqueta(const std::string& valor, TLinguagemEtiqueta linguagem) {
  const bool zpl = linguagem == TLinguagemEtiqueta::ZPL;
  std::string out;
  out.reserve(valor.size());
  for (size_t i = 0; i < valor.size(); ++i) {
    const char c = valor[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < valor.size() && valor[i + 1] == '\n') ++i;
      out += ' ';
    } else if (zpl && (c == '^' || c == '~')) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string LimparValorZPL(const std::string& valor) {
  return LimparValorEtiqueta(valor, TLinguagemEtiqueta::ZPL);
}

// Finding the start-of-format command anywhere, in either case, is enough. TextoParaImpressora
// relies on this to decide whether a label may be preceded by the discard of an open format.
bool TextoZPL(const std::string& texto) {
  return forms::UpperCase(texto).find("^XA") != std::string::npos;
}

std::string PreencherLayoutZPL(const std::string& modelo,
                               const std::vector<std::pair<std::string, std::string>>& colunas) {
  // The placeholders this template fills, upper-cased, to the value they take; the first column
  // of a name wins.
  std::map<std::string, std::string> valores;
  for (const auto& [nome, valor] : colunas) {
    // This test is case-sensitive, while the later lookup is not: the template must hold the name
    // at least once exactly as the column gives it.
    if (modelo.find("<<" + nome + ">>") != std::string::npos)
      valores.emplace(forms::AnsiUpperCase(nome), LimparValorZPL(valor));
    // The hexadecimal text is decoded first and cleaned afterwards, so a '^' or '~' that appears
    // only after decoding is replaced too.
    if (modelo.find("<<UNICODE " + nome + ">>") != std::string::npos)
      valores.emplace(forms::AnsiUpperCase("UNICODE " + nome), LimparValorZPL(HexParaWideString(valor)));
  }
  std::string out;
  out.reserve(modelo.size() + 64);
  size_t pos = 0;
  while (pos < modelo.size()) {
    const size_t abre = modelo.find("<<", pos);
    if (abre == std::string::npos) break;
    const size_t fecha = modelo.find(">>", abre + 2);
    if (fecha == std::string::npos) break;
    out.append(modelo, pos, abre - pos);
    // The whole text between the marks is the key, so "UNICODE NOME" is found like a plain column
    // name, without a case of its own.
    const auto it = valores.find(forms::AnsiUpperCase(modelo.substr(abre + 2, fecha - abre - 2)));
    if (it != valores.end()) {
      // The value goes straight to the output and is not scanned again: a value that itself
      // contains "<<B>>" is printed as it stands.
      out += it->second;
      pos = fecha + 2;
    } else {
      // Not a placeholder of this row: keep its first '<' and look again from the next one, so
      // that "<<<A>>" fills A.
      out += '<';
      pos = abre + 1;
    }
  }
  // Copies what follows the last placeholder, including a "<<" that is never closed.
  out.append(modelo, pos, std::string::npos);
  return out;
}

namespace {

std::string Id(double id) {
  return forms::FloatToStr(id);
}

void Falha(const std::string& texto) {
  throw forms::Exception(texto);
}

}  // namespace

// Returns true once every row was sent; failures leave as exceptions. Labels sent before a failure
// are not taken back.
bool ImprimirLayoutZPL(const TParametrosEtiquetaList& parametros, const std::string& porta, double idLayout) {
  const std::string id = Id(idLayout);
  // 1. The station's printer resolution.
  std::string resolucao = "1";
  {
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.Add("SELECT RESOLUCAO_IMPRESSORA_ZEBRA FROM VESKA_PCP.PARAMETRO_BALANCA");
    q.SQL.Add(" WHERE codigo_empresa = :codigo_empresa AND estacao = :estacao");
    q.ParamByName("codigo_empresa").SetAsInteger(EmpresaAtual());
    q.ParamByName("estacao").SetAsString(NomeTerminal());
    q.Open();
    // A station without a row here keeps "1", the 203 dpi template.
    if (!q.IsEmpty()) resolucao = q.Fields(0).AsString();
  }
  // 2. The layout.
  db::TQuery layout;
  layout.DatabaseName = "Data_Base";
  layout.SQL.Add("SELECT SQL, LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300dpi, LAYOUT_ETIQUETA_600dpi");
  layout.SQL.Add("  FROM VESKA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :ID_LAYOUT_EXP AND NOVO_LAYOUT = 1");
  layout.ParamByName("ID_LAYOUT_EXP").SetAsFloat(idLayout);
  layout.Open();
  if (layout.IsEmpty()) Falha("Layout Etiqueta (" + id + ") não localizado. Por favor verifique.");
  const std::string sql = layout.FieldByName("SQL").AsString();
  if (forms::Trim(sql).empty())
    Falha("O campo Comando SQL do Layout Etiqueta (" + id + ") está vazio. Por favor verifique.");
  struct Versao {
    const char* resolucao;
    const char* coluna;
    const char* nome;
  };
  static const Versao kVersoes[] = {{"1", "LAYOUT_ETIQUETA", "203"},
                                    {"2", "LAYOUT_ETIQUETA_300dpi", "300"},
                                    {"3", "LAYOUT_ETIQUETA_600dpi", "600"}};
  std::string modelo;
  bool conhecida = false;
  // Only the template of the chosen resolution has to be filled in; the other two may be blank.
  for (const auto& v : kVersoes) {
    if (resolucao != v.resolucao) continue;
    conhecida = true;
    modelo = layout.FieldByName(v.coluna).AsString();
    if (forms::Trim(modelo).empty())
      Falha(std::string("O campo Código ZPL ") + v.nome + " dpi do Layout Etiqueta (" + id +
            ") está vazio. Por favor verifique.");
  }
  // A resolution without a template would send nothing: the label is not printed.
  if (!conhecida)
    Falha("Resolução da impressora (" + resolucao + ") não prevista para o Layout Etiqueta (" + id +
          "). Por favor verifique.");
  // 3. to 5. The query, with every parameter offered and bound.
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(sql);
  // The SQL decides which parameters are needed: each one must be in the caller's list, while
  // extra entries in the list are ignored.
  for (int i = 0; i < q.ParamCount(); ++i) {
    db::TParam& p = q.Params[i];
    const TParametrosEtiqueta* item = parametros.GetParam(p.Name());
    if (!item)
      Falha("Parâmetro (" + p.Name() + ") informado no SQL do Layout de Etiqueta (" + id +
            ") não previsto na Rotina de Impressão");
    try {
      switch (item->tipoDados) {
        case 1:
          p.SetAsString(item->valor.AsString());
          break;
        case 3:
          p.SetAsInteger(item->valor.AsInteger());
          break;
        case 6:
          p.SetAsFloat(item->valor.AsFloat());
          break;
        case 11:
          // A null date is bound as null instead of going through the date conversion.
          if (item->valor.IsNull())
            p.SetValue(db::Variant());
          else
            p.SetAsDateTime(item->valor.AsDateTime());
          break;
        default:
          p.SetValue(item->valor);
          break;
      }
    } catch (const std::exception&) {
      Falha("Atenção Problemas no parâmetro " + p.Name() + " com valor " + item->valor.AsString() +
            " e tipo de dados " + std::to_string(item->tipoDados));
    }
  }
  // 6. One text per row.
  q.Open();
  if (q.IsEmpty())
    Falha("Layout Etiqueta (" + id + ") não retornou dados para impressão. Por favor verifique.");
  std::vector<std::pair<std::string, std::string>> colunas(static_cast<size_t>(q.FieldCount()));
  for (q.First(); !q.Eof(); q.Next()) {
    for (int i = 0; i < q.FieldCount(); ++i) {
      colunas[static_cast<size_t>(i)].first = q.Fields(i).FieldName();
      colunas[static_cast<size_t>(i)].second = q.Fields(i).AsString();
    }
    const std::string texto = PreencherLayoutZPL(modelo, colunas);
    // A blank label would send nothing: it is not printed.
    if (forms::Trim(texto).empty())
      Falha("Layout Etiqueta (" + id +
            ") gerou uma etiqueta vazia, nada foi enviado à impressora. Por favor verifique.");
    // A failed send throws, which skips the usage update below and the remaining rows: if the
    // third of five labels fails, two were sent and the last two are not tried.
    EnviarTextoPortaImpressora(texto, porta);
    SetarDataUtilizacaoLayout("Data_Base", idLayout);
  }
  return true;
}
