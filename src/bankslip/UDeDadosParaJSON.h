#pragma once
// How the columns of a dataset of bank slips map to the field names and JSON value types of
// the bank-slip web service: five lists built when the library loads and freed when it unloads.
#include <string>
#include <utility>
#include <vector>

enum TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

class TDeDadosParaJSON {
 public:
  TDeDadosParaJSON(std::string ANomeColunaDataSet, std::string ANomeColunaAPI,
                   TJSONTipoCampo ATipoDoCampoJSon)
      : NomeColunaDataSet_(std::move(ANomeColunaDataSet)),
        NomeColunaAPI_(std::move(ANomeColunaAPI)),
        Tipo_(ATipoDoCampoJSon) {}
  const std::string& NomeColunaDataSet() const { return NomeColunaDataSet_; }
  void SetNomeColunaDataSet(const std::string& v) { NomeColunaDataSet_ = v; }
  const std::string& NomeColunaAPI() const { return NomeColunaAPI_; }
  void SetNomeColunaAPI(const std::string& v) { NomeColunaAPI_ = v; }
  TJSONTipoCampo TipoDoCampoJSON() const { return Tipo_; }
  void SetTipoDoCampoJSON(TJSONTipoCampo v) { Tipo_ = v; }

 private:
  std::string NomeColunaDataSet_, NomeColunaAPI_;
  TJSONTipoCampo Tipo_;
};

// A string list in insertion order (duplicates allowed); it owns the attached entries.
class TListaMapa {
 public:
  TListaMapa() = default;
  ~TListaMapa();
  TListaMapa(const TListaMapa&) = delete;
  TListaMapa& operator=(const TListaMapa&) = delete;
  void Add(const std::string& chave, TDeDadosParaJSON* entrada) { itens_.emplace_back(chave, entrada); }
  int Count() const { return static_cast<int>(itens_.size()); }
  const std::string& Strings(int i) const { return itens_.at(static_cast<size_t>(i)).first; }
  TDeDadosParaJSON* Objects(int i) const { return itens_.at(static_cast<size_t>(i)).second; }
  int IndexOf(const std::string& chave) const;  // first row with that key, or -1
  // Frees the entries in row order; never fails.
  void LiberarEntradas() noexcept;

 private:
  std::vector<std::pair<std::string, TDeDadosParaJSON*>> itens_;
};

extern TListaMapa* MapaCamposTitulo;
extern TListaMapa* MapaCamposImpressao;
extern TListaMapa* MapaCamposCedente;
extern TListaMapa* MapaCamposConta;
extern TListaMapa* MapaCamposConvenio;

// Unit start and end (run at library load and unload; the second call of either does nothing).
void InicializarMapasDeDadosParaJSON();
void FinalizarMapasDeDadosParaJSON();
