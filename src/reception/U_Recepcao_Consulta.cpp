/*
 * Reads the database to decide whether a reception's boxes may change and what the operator is
 * told when they may not. MotivoSemAlteracao joins the parts: it looks for a pending notification,
 * turns it into text, and otherwise checks that the reception is open. CondicaoChamadaPendente
 * supplies the same SQL test to the look-up of one reception and to the list of pending ones, so
 * both agree on what is pending. The queries here only select; the one state kept between calls is
 * the set of databases whose log indexes were already checked.
 */
#include "reception/U_Recepcao_Consulta.h"

#include <mutex>
#include <set>
#include <vector>

#include "base/U_VESKA.h"
#include "base/Webhooks.API.Conn.h"
#include "db/TDatabase.h"
#include "forms/core/SysUtils.h"
#include "net/Json.h"
#include "reception/Webhooks.API.RecebimentoProdutos.h"

namespace recepcao {

db::Variant ValorConsulta(const std::string& sql, const db::ParamValues& params) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(sql);
  for (const auto& [nome, valor] : params) q.ParamByName(nome).SetValue(valor);
  q.Open();
  // Null also comes back when the row exists but its first column is null, so a caller cannot tell
  // the two cases apart.
  if (q.IsEmpty()) return db::Variant();
  return q.Fields(0).Value();
}

// Sets the text and leaves the opening to the caller. NVL makes a switch that was never filled in
// read as 0. USER is the name of the connected database user, so there is no parameter to bind.
void PreparaConsultaFuncionario(db::TQuery& q) {
  q.DatabaseName = "Data_Base";
  // A pattern (LIKE) would let one user's name match another's row.
  q.SQL.Assign(
      std::vector<std::string>{"SELECT NVL(peso_manual, 0) peso_manual, NVL(permitir_pesagem_recepcao_aut, "
                               "0) permitir_pesagem_recepcao_aut,",
                               "       NVL(permite_estornar_recepcao, 0) permite_estornar_recepcao",
                               "  FROM veska_rh.funcionario WHERE username = USER"});
}

// COUNT gives one row even when nothing matches, so there is a number to compare. A missing
// reception or a Null id counts 0 and is reported as not open.
bool RecepcaoAbertaNoBanco(const db::Variant& id) {
  return ValorConsulta(
             "SELECT COUNT(*) FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = :id "
             "AND data_encerramento IS NULL AND data_fim_processo IS NULL",
             {{"id", id}})
             .AsInteger() == 1;
}

// This is not the opposite of RecepcaoAbertaNoBanco: a reception with data_fim_processo set and
// data_encerramento empty is neither open nor closed here.
bool RecepcaoEncerradaNoBanco(const db::Variant& id) {
  return !ValorConsulta(
              "SELECT data_encerramento FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = :id",
              {{"id", id}})
              .IsNull();
}

// The outer join keeps invoices without a category; a further plain condition on c would drop
// them. The outer brackets around the OR make conditions added with AND apply to both the supplier
// and the customer branch. Callers can use the aliases n and c, while f, e and cl exist only
// inside the subqueries.
std::string NotasDaEntidadeSQL() {
  return "FROM veska_mat.nota_entrada n, veska_mat.categoria_nota_entrada c "
         "WHERE c.codigo_categoria(+) = n.codigo_categoria "
         "AND (n.codigo_fornecedor IN (SELECT f.codigo_fornecedor FROM veska_mat.fornecedor f, "
         "veska_ven.entidade e "
         "WHERE f.id_entidade = e.id_entidade AND e.codigo_entidade = :entidade) "
         "OR (n.codigo_fornecedor IS NULL AND n.codigo_cliente IN (SELECT cl.codigo_cliente FROM "
         "veska_fin.cliente cl, "
         "veska_ven.entidade e WHERE cl.codigo_cliente = e.codigo_entidade AND e.codigo_entidade = "
         ":entidade)))";
}

// The text has to equal what TO_CHAR gives for the same id in RecepcoesPendentes, since both are
// compared with the log's chave.
std::string ChaveNotificacao(const db::Variant& idRecepcao) {
  return idRecepcao.IsNull() ? std::string() : forms::FloatToStr(idRecepcao.AsFloat());
}

int PrazoNotificacaoSegundos() {
  // The limit is in milliseconds and the division drops the fraction: 45500 ms gives 45 + 30 = 75
  // seconds.
  return TConexao::TempoLimitePadraoMs() / 1000 + 30;
}

// The rows come newest first and only the first is read, so with several pending calls for one
// reception the latest one counts.
std::optional<TNotificacaoPendente> NotificacaoPendente(const db::Variant& idRecepcao) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(std::vector<std::string>{
      "SELECT l.id_integracao_log, l.id_integracao_recurso, l.identificador, l.chave, l.situacao,",
      "       l.timestamp_log, l.json_envio, l.json_retorno",
      "  FROM veska_mat.integracao_log l, veska_mat.integracao_recurso r, veska_mat.integracao_api a",
      " WHERE l.chave = :chave", "   AND " + CondicaoChamadaPendente("l"),
      "   AND r.id_integracao_recurso = l.id_integracao_recurso",
      "   AND UPPER(r.nome_recurso) = UPPER(:recurso)", "   AND a.id_integracao_api = r.id_integracao_api",
      "   AND UPPER(a.nome) = UPPER(:api)", "   AND a.url IS NOT NULL",
      " ORDER BY l.id_integracao_log DESC"});
  q.ParamByName("chave").SetAsString(ChaveNotificacao(idRecepcao));
  q.ParamByName("recurso").SetAsString(TRecebimentoProdutos::kRecurso);
  q.ParamByName("api").SetAsString(TRecebimentoProdutos::kNomeApi);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  TNotificacaoPendente p;
  p.idLog = q.FieldByName("id_integracao_log").AsFloat();
  p.recurso = q.FieldByName("id_integracao_recurso").Value();
  p.identificador = q.FieldByName("identificador").AsString();
  // Any identifier other than this one is taken as a close.
  p.encerramento = p.identificador != "EXCLUSÃO";
  p.chave = q.FieldByName("chave").AsString();
  p.situacao = q.FieldByName("situacao").AsString();
  p.timestamp = q.FieldByName("timestamp_log").AsString();
  p.envio = q.FieldByName("json_envio").AsString();
  p.pendente = q.FieldByName("json_retorno").AsString();
  // The station serves only to name the sender in the message. JSON that cannot be parsed leaves
  // it empty and the notification still counts as pending.
  try {
    const net::JsonValue dados = net::JsonValue::Parse(p.pendente);
    if (const net::JsonValue* e = dados.IsObject() ? dados.Find("estacao") : nullptr) p.estacao = e->Text();
  } catch (const std::exception&) {
  }
  forms::TDateTime desde = 0;
  // The difference is in days, hence the 86400 seconds. With a limit of 90, a call 0.001 day old
  // (86.4 s) is in progress and one 0.0011 day old (about 95 s) is not. A timestamp that cannot be
  // read gives false, so the operator is pointed to the resend button instead of being told to
  // wait.
  p.emCurso = p.situacao == TConexao::kSituacaoEmAndamento && forms::TryStrToDateTime(p.timestamp, desde) &&
              (DataHoraServidor() - desde) * 86400.0 < PrazoNotificacaoSegundos();
  return p;
}

// alias goes into the text as it stands and must be the log table's alias in the caller's FROM. A
// null resolve_integracao counts as 1, that is, not settled.
std::string CondicaoChamadaPendente(const std::string& alias) {
  return alias + ".situacao IN ('" + TConexao::kSituacaoEmAndamento + "', '" +
         TConexao::kSituacaoSemResposta + "') AND NVL(" + alias + ".resolve_integracao, 1) <> 0 AND " +
         alias + ".id_resolve_integracao IS NULL";
}

// Resource and API are written as literals so that the text can sit inside another statement
// without parameters to bind. They have to stay in step with kRecurso and kNomeApi, which
// NotificacaoPendente binds for the same test.
std::string ChavesNotificacoesPendentesSQL() {
  return "SELECT lp.chave FROM veska_mat.integracao_log lp, veska_mat.integracao_recurso rp, "
         "veska_mat.integracao_api ap WHERE " +
         CondicaoChamadaPendente("lp") +
         " AND rp.id_integracao_recurso = lp.id_integracao_recurso AND UPPER(rp.nome_recurso) = "
         "'RECEBIMENTOPRODUTOS' AND ap.id_integracao_api = rp.id_integracao_api AND UPPER(ap.nome) = "
         "'KOLBRITEWEBHOOKS' AND ap.url IS NOT NULL";
}

bool ConfereIndicesLogIntegracao(std::ostream& log) {
  static std::mutex guarda;
  static std::set<std::string> conferidas;
  db::TDatabase* base = db::TDatabase::Find("Data_Base");
  // Returning before the database is marked leaves the check to be done by a later call, once
  // there is a connection.
  if (!base || !base->Connected()) return false;
  {
    std::lock_guard<std::mutex> lock(guarda);
    // Marked before the query runs, so a second thread leaves here and a failed check is not
    // repeated. The lock covers the set alone, not the query.
    if (!conferidas.insert(base->GetSession().Path()).second) return false;
  }
  std::string falta;
  try {
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    // Only leading columns are read: an index on (SITUACAO, CHAVE) counts for SITUACAO and not for
    // CHAVE.
    q.SQL.Assign(std::vector<std::string>{
        "SELECT UPPER(c.column_name) FROM all_ind_columns c",
        " WHERE c.table_owner = 'VESKA_MAT' AND c.table_name = 'INTEGRACAO_LOG' AND c.column_position = 1"});
    q.Open();
    bool chave = false, situacao = false;
    for (q.First(); !q.Eof(); q.Next()) {
      chave = chave || q.Fields(0).AsString() == "CHAVE";
      situacao = situacao || q.Fields(0).AsString() == "SITUACAO";
    }
    if (!chave) falta += " IX_INTEGRACAO_LOG_CHAVE (CHAVE, SITUACAO)";
    // The joining word is added only when the first index is missing too, so the line reads well
    // with one name or two.
    if (!situacao)
      falta += std::string(falta.empty() ? "" : " e") + " IX_INTEGRACAO_LOG_SITUACAO (SITUACAO, CHAVE)";
    if (falta.empty()) return false;
    log << "Kolbrite: falta no log de integração VESKA_MAT.INTEGRACAO_LOG o índice" << falta
        << " de ddl/oracle/VESKA_MAT.INTEGRACAO_LOG.indexes.sql: sem ele cada caixa recebida e cada abertura"
           " da lista de recepções leem o log inteiro."
        << std::endl;
  } catch (const std::exception& e) {
    // A failed check also writes its line, so it goes on to return true like a missing index.
    log << "Kolbrite: não foi possível conferir os índices do log de integração VESKA_MAT.INTEGRACAO_LOG"
           " (ddl/oracle/VESKA_MAT.INTEGRACAO_LOG.indexes.sql): "
        << e.what() << std::endl;
  }
  return true;
}

// The id is turned into text, not the key into a number, so a key that is not numeric cannot make
// the statement fail. The result is empty when nothing is pending.
std::vector<std::pair<double, std::string>> RecepcoesPendentes(int empresa) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(std::vector<std::string>{
      "SELECT r.id_recepcao_produto, r.tipo_recepcao FROM veska_ven.recepcao_produto r",
      " WHERE r.codigo_empresa = :empresa",
      "   AND TO_CHAR(r.id_recepcao_produto) IN (" + ChavesNotificacoesPendentesSQL() + ")",
      " ORDER BY r.id_recepcao_produto"});
  q.ParamByName("empresa").SetAsInteger(empresa);
  q.Open();
  std::vector<std::pair<double, std::string>> pendentes;
  for (q.First(); !q.Eof(); q.Next()) pendentes.emplace_back(q.Fields(0).AsFloat(), q.Fields(1).AsString());
  return pendentes;
}

namespace {
// The sender of a call as the operator reads it: "estação RECEPCAO02, usuário OPERADOR" of the
// row's "RECEPCAO02 (OPERADOR)".
std::string Remetente(const std::string& estacao) {
  // The last " (" is used, so a bracket in the station's name does no harm. In "RECEPCAO02
  // (OPERADOR)", 21 characters long, it is at 10: the station is the first 10 characters and the
  // user the 21 - 10 - 3 = 8 from position 12. Text of another shape is shown whole as the
  // station.
  const size_t abre = estacao.rfind(" (");
  if (abre == std::string::npos || estacao.empty() || estacao.back() != ')') return "estação " + estacao;
  return "estação " + estacao.substr(0, abre) + ", usuário " +
         estacao.substr(abre + 2, estacao.size() - abre - 3);
}
}  // namespace

// A call in progress tells the operator to wait and names the sender if known; otherwise the text
// points to the resend button. The caption comes from kBotaoReenvio, so message and constant
// cannot differ.
std::string TextoNotificacaoPendente(const TNotificacaoPendente& p) {
  const std::string operacao = p.encerramento ? "do encerramento" : "do desfazer encerramento";
  if (p.emCurso)
    return "Recepção aguardando a resposta do ERP externo à notificação " + operacao +
           (p.estacao.empty() ? std::string() : " (" + Remetente(p.estacao) + ")") + ", enviada em " +
           p.timestamp +
           ".\rNenhuma caixa pode ser incluída, alterada ou excluída até a resposta. Aguarde e tente "
           "novamente.";
  return "A notificação " + operacao + " desta recepção ao ERP externo ficou sem resposta (enviada em " +
         p.timestamp +
         ").\rNenhuma caixa pode ser incluída, alterada ou excluída até que ela seja resolvida: na lista de "
         "recepções, clique em \"" +
         kBotaoReenvio + "\".";
}

std::string MotivoSemAlteracao(const db::Variant& idRecepcao, const std::string& seEncerrada) {
  // A pending close holds the reception closed and a pending undo open: the operator learns of
  // the notification first, whichever the outside ERP's answer will make of it.
  if (auto p = NotificacaoPendente(idRecepcao)) return TextoNotificacaoPendente(*p);
  // A reception that no longer exists gets this text too. seEncerrada must not be empty, because
  // an empty result means the change is allowed.
  if (!RecepcaoAbertaNoBanco(idRecepcao)) return seEncerrada;
  return {};
}

}  // namespace recepcao
