#pragma once
// Small database reads the reception windows share: the first column of the first row of a
// statement with bound values, and the database user's employee switches.
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "db/TQuery.h"
#include "db/Variant.h"

namespace recepcao {

// The first column of the first row; Null when there is none.
db::Variant ValorConsulta(const std::string& sql, const db::ParamValues& params = {});

// Sets up a query of the database user's own employee row (an exact match on the user name):
// peso_manual, permitir_pesagem_recepcao_aut, permite_estornar_recepcao.
void PreparaConsultaFuncionario(db::TQuery& q);

// Whether boxes may still be added to the reception as the database holds it now: the row exists
// and is neither closed nor finalized. Read inside the unit of work that adds them, so that a
// close another station committed after this window read the row is seen.
bool RecepcaoAbertaNoBanco(const db::Variant& id);
// Whether the reception has its closing date set in the database (a reception not found is not).
bool RecepcaoEncerradaNoBanco(const db::Variant& id);

// "FROM ... WHERE ..." of the incoming invoices of an entity (its code bound as :entidade): those
// of its codes as a supplier (the supplier table's rows that point to the entity), else, for an
// invoice without a supplier, of its code as a customer. Further conditions follow with AND.
std::string NotasDaEntidadeSQL();

// A notification of a reception's close or undo to the integration endpoint whose outcome the
// database does not hold yet: its call-log row says the call is in progress ("Integração em
// Andamento") or went unanswered ("Integração sem Resposta"). While it stands, no station adds,
// changes or removes a box of the reception, saves its header, closes, undoes or deletes it; the
// next close or undo sends it again or resolves it.
struct TNotificacaoPendente {
  double idLog = 0;
  db::Variant recurso;
  bool encerramento = true;  // the close's ("insert"), else the undo's ("delete")
  std::string identificador, chave, situacao, timestamp;
  std::string envio;     // the document sent
  std::string pendente;  // the log row's returned JSON while pending: the state to put back
  std::string estacao;   // the station (and user) that sent it
  // A station waits for the reply now: the call began within the time a call may last.
  bool emCurso = false;
};
std::optional<TNotificacaoPendente> NotificacaoPendente(const db::Variant& idRecepcao);
// The condition that the call-log row `alias` is a call still waiting for its outcome: its
// situation says so and the log has not settled it the way it settles rows (resolve_integracao
// 0, or the row that resolved it named in id_resolve_integracao).
std::string CondicaoChamadaPendente(const std::string& alias);
// "SELECT chave FROM ..." of every reception's pending notification (the keys are the reception
// ids as text), for a condition "TO_CHAR(id) IN (...)".
std::string ChavesNotificacoesPendentesSQL();
// The reception's look-ups of pending calls need two indexes of the ERP's call log (shipped as
// the plug-in's DDL): one leading with CHAVE and one leading with SITUACAO. Checked in the
// server's dictionary; when one is missing (or the dictionary cannot be read) one line says so
// to `log`, once a process for each database. True when that line was written.
bool ConfereIndicesLogIntegracao(std::ostream& log);
// The receptions of the company whose notification is pending, by id: their ids and types.
std::vector<std::pair<double, std::string>> RecepcoesPendentes(int empresa);
// How long a station may wait for one notification (the HTTP time-out with room for the log
// writes around it); a call in progress for longer was cut short (the station died).
int PrazoNotificacaoSegundos();
// The reception's key in the call log.
std::string ChaveNotificacao(const db::Variant& idRecepcao);
// What an operator is told of a pending notification, in the plant's language.
std::string TextoNotificacaoPendente(const TNotificacaoPendente& pendente);
// The list's close button while the reception's notification is pending: it resends it.
inline constexpr const char* kBotaoReenvio = "Reenviar Notificação";
inline constexpr const char* kLegendaReenvio = "Reenviar Notifi&cação";
// Why the reception's boxes may not be added, changed or removed now: `seEncerrada` when the
// database holds it closed or finalized, the text of its pending notification, or empty when
// they may. Read inside the unit of work that changes them.
std::string MotivoSemAlteracao(const db::Variant& idRecepcao, const std::string& seEncerrada);

}  // namespace recepcao
