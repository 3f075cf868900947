#pragma once
// The bank modules: one per bank code, registered by name ("TcbBanco" followed by the three
// characters of the code) in a registry that holds bank modules only. The core creates one
// instance per call, looks the operation up by name and releases the instance afterwards; an
// operation works only on its arguments (a module has no state).
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TcbTitulo;
class TcbCobranca;

// The records of a return file, given one at a time as they are read from the file (a file of
// any size is read in the memory of one line): each line as the layouts count its positions
// (Windows-1252 bytes), without the blank lines that end the file (empty lines, blanks, an
// end-of-file character).
class TcbLinhasRetorno {
 public:
  virtual ~TcbLinhasRetorno() = default;
  // The next line into `linha`; false after the last one.
  virtual bool Proxima(std::string& linha) = 0;
  // The number (from 0) of the line Proxima gave last.
  virtual size_t Indice() const = 0;
};

// One bank module: its operations, each present or not (null).
struct TcbModuloBanco {
  virtual ~TcbModuloBanco() = default;

  std::string (*GetNomeBanco)() = nullptr;
  // The check digit of the title's NossoNumero.
  std::string (*CalcularDigitoNossoNumero)(const TcbTitulo& titulo) = nullptr;
  // The 25-character free field of the title's barcode.
  std::string (*GetCampoLivreCodigoBarra)(const TcbTitulo& titulo) = nullptr;
  // The remittance lines of the collection; true when they are to be written.
  bool (*GerarRemessa)(TcbCobranca& cobranca, std::vector<std::string>& linhas) = nullptr;
  // Reads the return file's lines, header first, into the collection's titles.
  bool (*LerRetorno)(TcbCobranca& cobranca, TcbLinhasRetorno& linhas) = nullptr;
  // What the printed slip shows: agency/code, nosso número, carteira, espécie, uso do banco.
  void (*FormatarBoleto)(const TcbTitulo& titulo, std::string& agenciaCodigo, std::string& nossoNumero,
                         std::string& carteira, std::string& especie, std::string& usoBanco) = nullptr;

  // Whether the module has the operation of that name (the names above).
  bool TemOperacao(const std::string& nome) const;
};

using TcbFabricaModulo = std::function<std::unique_ptr<TcbModuloBanco>()>;

// The module registered under "TcbBanco" + code3 (code3 used as it stands), or null.
std::unique_ptr<TcbModuloBanco> ProcurarModuloBanco(const std::string& codigo3);
// The code brought to three characters (AjustarTexto right-aligned, fill "0").
std::string CodigoBanco3(const std::string& codigo);

// Registration by class name ("TcbBanco" + three characters). A second registration under the
// same name replaces the first; tests use this to plug in modules of their own.
void RegistrarModuloBanco(const std::string& nomeClasse, TcbFabricaModulo fabrica);
void RemoverRegistroModuloBanco(const std::string& nomeClasse);
// The names registered, sorted.
std::vector<std::string> ModulosRegistrados();
