#pragma once
// Shared database routines: one-value lookups, the configuration table, the current company and
// user, sequences, the server clock, the scratch key list, the workstation name, the switches
// and stored-procedure calls of the outside-ERP integration, the label-read log, and a few text
// and control helpers. Each routine that runs SQL creates its own query on "Data_Base", runs it
// and frees it; none keeps state between calls.
#include <QImage>
#include <string>

#include "db/Variant.h"
#include "forms/core/SysUtils.h"

class QWidget;
namespace db {
class TDataSet;
class TQuery;
}  // namespace db

// Integration resources of the outside ERP; the resource name is the value's name without "ri".
enum TRecursoIntegracaoProtheus {
  riGRUPO,
  riFAMILIA,
  riPRODUTO,
  riRECEBIMENTOANIMAIS,
  riACERTOPECUARISTA,
  riABATE,
  riQUARTEIO,
  riDESOSSA,
  riRECLASSIFICACAO,
  riREPROCESSO,
  riINVENTARIO,
  riROMANEIOEXPEDICAO,
  riDEVOLUCAOFISICA,
  riRECEPCAOPRODUTO
};
std::string NomeRecursoIntegracao(TRecursoIntegracaoProtheus recurso);

// Process of a label read; stored as the value's name.
enum TLogEtiquetaProcesso { EXPEDICAO, RECEPCAO, DEVOLUCAO };
std::string NomeProcessoLog(TLogEtiquetaProcesso processo);

db::Variant BuscaCampo(const std::string& tabela, const std::string& campo, const std::string& campoChave,
                       const std::string& condicaoExtra, const db::Variant& valorChave);
db::Variant LeConfiguracao(const std::string& coluna);
int EmpresaAtual();
std::string NomeEmpresa(double codigo);
// The current company's logo; a null image when there is none or anything fails.
QImage LogotipoEmpresa();
std::string UsuarioBanco();
forms::TDateTime DataHoraServidor();
double ProximoSequencial(const std::string& sequencia);
void LimpaClausulaIn(int chave);
void GravaClausulaIn(int chave, const db::Variant& valor);
int EntidadeAtiva(double idEntidade);
// The layout's last use stamped now (the labels' layouts): best-effort, never waiting for another
// station's write lock and never failing the label it follows; false when it was not written.
bool SetarDataUtilizacaoLayout(const std::string& databaseName, double idLayout);
bool IntegracaoProtheusAtiva();
bool RecursoIntegracaoConfigurado(const std::string& nomeApi, const std::string& nomeRecurso);
// operacao: 0 insert, 1 update, 2 delete.
bool ExecutaIntegracaoProtheus(TRecursoIntegracaoProtheus recurso, const std::string& chave, int operacao,
                               const std::string& extra = "");
void GravaLogLeituraEtiqueta(const std::string& chave, const std::string& codbar, const std::string& terminal,
                             TLogEtiquetaProcesso processo);
std::string LeParametrosSessaoBDE();

std::string NomeTerminal();
std::string SubstituiTexto(const std::string& texto, const std::string& antigo, const std::string& novo);
void SubstituiTextoSQL(db::TQuery& query, const std::string& antigo, const std::string& novo);
std::string JuntaLinhas(const std::string& texto);
// Hex digits, two per byte; the bytes read as UTF-16 little-endian characters. Returns UTF-8.
std::string HexParaWideString(const std::string& hex);
db::Variant IIf(const db::Variant& condicao, const db::Variant& seVerdadeiro, const db::Variant& seFalso);
void HabilitaControles(QWidget* container, bool habilita);
bool RegistroAlterado(const db::TDataSet* query);

// Whether a text is an Oracle identifier, optionally schema- and package-qualified
// ("PROC", "PKG.PROC", "SCHEMA.PKG.PROC"). Stored procedure names from configuration must be.
bool IdentificadorValido(const std::string& nome);
