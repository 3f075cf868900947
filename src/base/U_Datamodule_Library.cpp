#include "base/U_Datamodule_Library.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "db/TQuery.h"
#include "dbcontrols/DBGrid.h"
#include "forms/Language.h"
#include "forms/core/Folders.h"
#include "forms/core/SysUtils.h"

TDataModule_Library* DataModule_Library = nullptr;

TDataModule_Library::TDataModule_Library(const std::string& hostFolder)
    : siLangDispatcher_Main(forms::LanguageDispatcher::Instance()),
      Database1("Database1"),
      hostFolder_(hostFolder) {
  siLangDispatcher_Main.SetActiveLanguage(1);
  Database1.SetDatabaseName("Data_Base");
  Database1.DriverName = "ORACLE";
  Database1.LoginPrompt = false;
  Database1.AfterConnect = [this](db::TDatabase& database) { Database1AfterConnect(database); };
  DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() {
  if (localizerActive_) dbc::GridLocalizer::Instance().Clear();
  Database1.CloseDataSets();
  Database1.SetHandle(nullptr);
}

void TDataModule_Library::DataModuleCreate() {
  const std::string arquivo = forms::IncludeTrailingPathDelimiter(hostFolder_) + "traducaodevexpress.ini";
  if (!QFile::exists(QString::fromStdString(arquivo))) return;
  // The grid localizer reads its texts from the file; the language at index 1 of the file until
  // the library's language is set.
  dbc::GridLocalizer& localizer = dbc::GridLocalizer::Instance();
  localizer.LoadFromFile(arquivo);
  localizer.SetLanguageIndex(1);
  localizer.SetActive(true);
  localizerActive_ = true;
}

void TDataModule_Library::Database1AfterConnect(db::TDatabase& database) {
  (void)database;
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  {
    // The password goes into the statement text, in double quotes (Oracle takes a password that
    // starts with a digit or holds signs only quoted); keep it out of any error text.
    const std::string senha = SenhaPapelAplicacao();
    q.SQL.Add("SET ROLE VESKA_USER IDENTIFIED BY \"" + senha + "\"");
    try {
      q.ExecSQL();
    } catch (forms::Exception& e) {
      if (!senha.empty()) {
        std::string m = e.Message();
        for (size_t p = m.find(senha); p != std::string::npos; p = m.find(senha, p))
          m.replace(p, senha.size(), "***");
        e.SetMessage(m);
      }
      throw;
    }
  }
  q.SQL.Clear();
  q.SQL.Add("BEGIN VESKA.SET_NLS_PARAMETERS; END;");
  q.ExecSQL();
  q.SQL.Clear();
  q.SQL.Add("BEGIN VESKA.PKG_VESKA.SET_EMPRESA(:empresa); END;");
  double empresa = 1;
  const std::string valor = Database1.Params.Values("DEFAULT COMPANY");
  int64_t inteiro = 0;
  if (forms::TryStrToInt(valor, inteiro))
    empresa = static_cast<double>(inteiro);
  else if (!forms::TryStrToFloat(valor, empresa))
    empresa = 1;
  q.ParamByName("empresa").SetAsFloat(empresa);
  q.ExecSQL();
}

void TDataModule_Library::SetEmpresa(double codigo) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add("BEGIN VESKA.PKG_VESKA.SET_EMPRESA(:empresa); END;");
  q.ParamByName("empresa").SetAsFloat(codigo);
  q.ExecSQL();
}

int TDataModule_Library::ActiveLanguage() const {
  return siLangDispatcher_Main.ActiveLanguage();
}

void TDataModule_Library::SetActiveLanguage(int language) {
  siLangDispatcher_Main.SetActiveLanguage(language);
  if (!localizerActive_) return;
  // The grid texts follow: the file's language named as the library's one ("Portuguese",
  // "Spanish", "English", or a name that begins so), else the one at index 1.
  dbc::GridLocalizer& localizer = dbc::GridLocalizer::Instance();
  const std::string nome = forms::UpperCase(forms::LanguageDispatcher::LanguageName(language));
  const std::vector<std::string> idiomas = localizer.Languages();
  int indice = 1;
  for (size_t i = 0; i < idiomas.size(); ++i)
    if (forms::UpperCase(idiomas[i]).rfind(nome, 0) == 0) {
      indice = static_cast<int>(i);
      break;
    }
  localizer.SetLanguageIndex(indice);
}

namespace {

// A setting file: the environment variable's path, else the file in the user's configuration
// folder.
std::string CaminhoConfiguracao(const char* variavel, const char* arquivo) {
  return forms::ConfigurationFile(variavel, arquivo);
}

std::string SemFimDeLinha(std::string texto) {
  while (!texto.empty() && (texto.back() == '\r' || texto.back() == '\n' || texto.back() == ' '))
    texto.pop_back();
  return texto;
}

// The lines of a secrets file, which must be its owner's alone; false when it does not exist.
bool LinhasSecretas(const std::string& caminho, const std::string& descricao,
                    std::vector<std::string>& linhas) {
  struct stat st {};
  if (::stat(caminho.c_str(), &st) != 0) return false;
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    throw forms::Exception("O arquivo " + descricao + " (" + caminho +
                           ") não pode ser legível por outros usuários.");
  std::ifstream in(caminho);
  for (std::string linha; std::getline(in, linha);) linhas.push_back(SemFimDeLinha(linha));
  return true;
}

}  // namespace

std::string SenhaPapelAplicacao() {
  const std::string caminho = CaminhoConfiguracao("KOLBRITE_ROLE_PASSWORD_FILE", "role-password");
  std::vector<std::string> linhas;
  if (!LinhasSecretas(caminho, "da senha do papel da aplicação", linhas))
    throw forms::Exception("Senha do papel da aplicação não configurada (" + caminho + ").");
  return linhas.empty() ? std::string() : linhas.front();
}

std::string SenhaEndpoint(const std::string& nomeApi) {
  const std::string caminho = CaminhoConfiguracao("KOLBRITE_ENDPOINT_PASSWORDS_FILE", "endpoint-passwords");
  std::vector<std::string> linhas;
  if (!LinhasSecretas(caminho, "das senhas dos endpoints", linhas)) return "";
  const std::string procurado = forms::UpperCase(forms::Trim(nomeApi));
  for (const std::string& linha : linhas) {
    const size_t igual = linha.find('=');
    if (igual == std::string::npos) continue;
    if (forms::UpperCase(forms::Trim(linha.substr(0, igual))) == procurado) return linha.substr(igual + 1);
  }
  return "";
}
