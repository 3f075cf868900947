#include "base/Webhooks.API.Conn.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "base/U_Datamodule_Library.h"
#include "base/U_VESKA.h"
#include "forms/core/SysUtils.h"

namespace {

const char* const kDataBase = "Data_Base";
const char* const kEmAndamento = "Integração em Andamento";
const char* const kRecusada = "Integração Recusada";
const char* const kFalhaLog = "Falha ao gravar o log de integração: ";
const char* const kForaDoPadrao =
    "Atenção Json fora do padrão esperado pelo Kolbrite ERP! Campos esperados: status e message, por favor "
    "verifique!";

// Each instance's own component needs a database name of its own.
std::string NovoNomeConexao() {
  static std::atomic<unsigned> contador{0};
  return "Conexao_" + std::to_string(++contador);
}

std::unique_ptr<db::TQuery> QueryCompartilhada() {
  auto q = std::make_unique<db::TQuery>();
  q->DatabaseName = kDataBase;
  return q;
}

// A column of the first resource matching `condicao` (on :valor) of the endpoint named nomeApi
// (case aside) whose URL is set, on the shared session; `padrao` when there is none or it is null.
std::string CampoDoRecurso(const std::string& coluna, const std::string& condicao, const std::string& valor,
                           const std::string& nomeApi, const std::string& padrao) {
  auto q = QueryCompartilhada();
  q->SQL.Add(" SELECT " + coluna + " ");
  q->SQL.Add("   FROM veska_mat.integracao_recurso r, veska_mat.integracao_api a ");
  q->SQL.Add("  WHERE r.id_integracao_api = a.id_integracao_api ");
  q->SQL.Add("    AND " + condicao + " ");
  q->SQL.Add("    AND UPPER(a.nome) = UPPER(:nomeApi) ");
  q->SQL.Add("    AND a.url IS NOT NULL ");
  q->ParamByName("valor").SetAsString(valor);
  q->ParamByName("nomeApi").SetAsString(nomeApi);
  q->Open();
  if (q->IsEmpty() || q->Fields(0).IsNull()) return padrao;
  return q->Fields(0).AsString();
}

// The text without every occurrence of the secret.
std::string SemSegredo(std::string texto, const std::string& segredo) {
  if (segredo.empty()) return texto;
  for (size_t p = texto.find(segredo); p != std::string::npos; p = texto.find(segredo, p))
    texto.replace(p, segredo.size(), "***");
  return texto;
}

}  // namespace

TConexao::TConexao()
    : Conexao("Conexao"),
      TDadosAPI("TDadosAPI"),
      TIntegracaoRecurso("TIntegracaoRecurso"),
      TIntegracaoLog("TIntegracaoLog"),
      updRecurso_("updRecurso"),
      updLog_("updLog") {
  const std::string nome = NovoNomeConexao();
  Conexao.SetDatabaseName(nome);
  Conexao.DriverName = "ORACLE";
  Conexao.LoginPrompt = false;
  Conexao.AfterConnect = [this](db::TDatabase& database) { ConexaoAfterConnect(database); };

  TDadosAPI.DatabaseName = nome;
  TDadosAPI.SQL.Assign(
      std::vector<std::string>{"SELECT api.id_integracao_api,", "       api.nome,", "       CASE",
                               "         WHEN substr(api.url, length(api.url), 1) = '/' THEN",
                               "          substr(api.url, 1, length(api.url) - 1)", "         ELSE",
                               "          api.url", "       END url,", "       trim(api.usuario) usuario",
                               "  FROM veska_mat.integracao_api api", " WHERE UPPER(nome) = :nome_api"});

  TIntegracaoRecurso.DatabaseName = nome;
  TIntegracaoRecurso.SQL.Assign(std::vector<std::string>{
      "select id_integracao_recurso,", "       id_integracao_api,", "       nome_recurso,",
      "       stored_procedure,", "       frequencia,", "       id_job,", "       ponteiro_integracao,",
      "       ultima_mensagem,", "       resolve_automatico", "  from veska_mat.integracao_recurso r",
      " where upper(r.nome_recurso) = upper( :nome_recurso )",
      "   and upper(r.stored_procedure) like '%' || upper( :stored_procedure ) || '%'",
      "   and rownum <= 1"});
  updRecurso_.ModifySQL.Assign(std::vector<std::string>{
      "update veska_mat.integracao_recurso", "   set ponteiro_integracao = :ponteiro_integracao,",
      "       ultima_mensagem = :ultima_mensagem",
      " where id_integracao_recurso = :OLD_id_integracao_recurso"});
  TIntegracaoRecurso.SetCachedUpdates(true);
  TIntegracaoRecurso.SetUpdateObject(&updRecurso_);

  TIntegracaoLog.DatabaseName = nome;
  TIntegracaoLog.SQL.Assign(std::vector<std::string>{
      "select il.id_integracao_log,", "       il.id_integracao_recurso,", "       il.timestamp_log,",
      "       il.identificador,", "       il.chave,", "       il.situacao,", "       il.json_envio,",
      "       il.json_retorno,", "       il.mensagem_retorno,", "       il.resolve_integracao,",
      "       il.id_resolve_integracao", "  from veska_mat.integracao_log il",
      " where il.id_integracao_recurso = :id_integracao_recurso",
      "   and il.id_integracao_log < :id_integracao_log", "   and il.identificador = :identificador",
      "   and il.resolve_integracao = 1", "   and il.chave = :chave"});
  updLog_.ModifySQL.Assign(std::vector<std::string>{"update veska_mat.integracao_log",
                                                    "   set resolve_integracao = :resolve_integracao,",
                                                    "       id_resolve_integracao = :id_resolve_integracao",
                                                    " where id_integracao_log = :OLD_id_integracao_log"});
  updLog_.InsertSQL.Assign(std::vector<std::string>{
      "insert into veska_mat.integracao_log",
      "  (id_integracao_log, id_integracao_recurso, timestamp_log, identificador, chave, situacao,",
      "   json_envio, json_retorno, mensagem_retorno, resolve_integracao, id_resolve_integracao)", "values",
      "  (:id_integracao_log, :id_integracao_recurso, :timestamp_log, :identificador, :chave, :situacao,",
      "   :json_envio, :json_retorno, :mensagem_retorno, :resolve_integracao, :id_resolve_integracao)"});
  TIntegracaoLog.SetCachedUpdates(true);
  TIntegracaoLog.SetUpdateObject(&updLog_);

  DataModuleCreate();
}

TConexao::~TConexao() {
  TIntegracaoLog.SetUpdateObject(nullptr);
  TIntegracaoRecurso.SetUpdateObject(nullptr);
  Conexao.Close();
}

void TConexao::DataModuleCreate() {
  db::TDatabase* compartilhado = db::TDatabase::Find(kDataBase);
  if (!compartilhado) throw db::EDatabaseError("Database '" + std::string(kDataBase) + "' not found");
  for (const char* nome : {"SERVER NAME", "USER NAME", "PASSWORD", "DEFAULT COMPANY"})
    Conexao.Params.SetValues(nome, compartilhado->Params.Values(nome));
  Conexao.Open();
  SetLockWaitMs(kDefaultLockWaitMs);
}

void TConexao::ConexaoAfterConnect(db::TDatabase& database) {
  // Only the application role; the NLS settings and the company are not set on this session.
  db::TQuery q;
  q.DatabaseName = database.DatabaseName();
  const std::string senha = SenhaPapelAplicacao();
  q.SQL.Add("SET ROLE VESKA_USER IDENTIFIED BY " + senha);
  try {
    q.ExecSQL();
  } catch (forms::Exception& e) {
    e.SetMessage(SemSegredo(e.Message(), senha));
    throw;
  }
}

void TConexao::SetLockWaitMs(int ms) {
  // The connection has no mutex of its own: every call on it goes under the session's lock.
  db::Session& session = Conexao.GetSession();
  std::lock_guard<std::recursive_mutex> lock(session.Mutex());
  sqlite3_busy_timeout(session.Handle(), ms < 0 ? 0 : ms);
}

std::string TConexao::RetornaOperacao(const std::string& AOperacao) {
  if (!AOperacao.empty() && AOperacao[0] == 'D') return "delete";
  if (!AOperacao.empty() && AOperacao[0] == 'I') return "insert";
  return "update";
}

TTipoOperacao TConexao::RetornaTipoOperacao(const std::string& AOperacao) {
  switch (AOperacao.empty() ? '\0' : AOperacao[0]) {
    case 'I':
      return TTipoOperacao::Insert;
    case 'U':
      return TTipoOperacao::Update;
    case 'G':
      return TTipoOperacao::Query;
    case 'D':
      return TTipoOperacao::Delete;
    default:
      return TTipoOperacao::Patch;
  }
}

net::JsonValue TConexao::RetornaJsonErro(const std::string& AMensagem) {
  net::JsonValue erro = net::JsonValue::Object();
  erro.Add("errorCode", "404");
  erro.Add("status", "Erro");
  erro.Add("message", AMensagem);
  return erro;
}

bool TConexao::RecursoHabilitado(const std::string& ANomeApi, const std::string& ANomeRecurso) {
  return RecursoIntegracaoConfigurado(ANomeApi, ANomeRecurso);
}

std::string TConexao::RetornaNomeServico(const std::string& ANomeApi, const std::string& ANomeRecurso) {
  return CampoDoRecurso("r.stored_procedure", "UPPER(r.nome_recurso) = UPPER(:valor)", ANomeRecurso, ANomeApi,
                        ANomeRecurso);
}

std::string TConexao::RetornaNomeRecurso(const std::string& ANomeApi, const std::string& AServico) {
  return CampoDoRecurso("r.nome_recurso", "UPPER(r.stored_procedure) = UPPER(:valor)", AServico, ANomeApi,
                        AServico);
}

double TConexao::ProximoSequencialLog(const std::string& ASequencia) {
  return ProximoSequencial(ASequencia);
}

TConexao::TSituacaoLog TConexao::SituacaoPorStatus(int AStatusCode) {
  if (AStatusCode >= 200 && AStatusCode <= 299) return {"Integração Concluida", "Integração OK", 0};
  if (AStatusCode >= 300 && AStatusCode <= 414)
    return {"Integração Pendente (Cliente)", "Integração com pendências", 1};
  if (AStatusCode >= 500 && AStatusCode <= 511)
    return {"Integração Pendente (Servidor)", "Integração com pendências", 1};
  if (AStatusCode == 10061) return {"Conexão Recusada (Servidor não está online)", "Não Houve Integração", 1};
  return {"ERRO DESCONHECIDO", "Integração com pendências", 1};
}

void TConexao::GravaLogIntegracao(const std::string& AServico, TTipoOperacao ATipo,
                                  const std::string& AMensagem, const std::string& ANomeApi,
                                  const std::string& APrefixo, const std::string& AJsonRetorno,
                                  const std::string& AJsonEnvio, const std::string& AChave, int AStatusCode) {
  const double id = RegistraChamada(AServico, ATipo, ANomeApi, APrefixo, AJsonEnvio, AChave);
  if (id != 0) RegistraResultado(id, SituacaoPorStatus(AStatusCode), AMensagem, AJsonRetorno);
}

// The older pending rows of the recorded call's resource, identifier and key.
void TConexao::AbrePendentes(double AIdLog) {
  TIntegracaoLog.Close();
  TIntegracaoLog.ParamByName("id_integracao_recurso").SetValue(chamada_.recurso);
  TIntegracaoLog.ParamByName("id_integracao_log").SetAsFloat(AIdLog);
  TIntegracaoLog.ParamByName("identificador").SetAsString(chamada_.identificador);
  TIntegracaoLog.ParamByName("chave").SetAsString(chamada_.chave);
  TIntegracaoLog.Open();
}

double TConexao::RegistraChamada(const std::string& AServico, TTipoOperacao ATipo,
                                 const std::string& ANomeApi, const std::string& APrefixo,
                                 const std::string& AJsonEnvio, const std::string& AChave) {
  std::string identificador;
  switch (ATipo) {
    case TTipoOperacao::Insert:
      identificador = "INCLUSÃO";
      break;
    case TTipoOperacao::Update:
      identificador = "ALTERAÇÃO";
      break;
    case TTipoOperacao::Query:
      identificador = "CONSULTA";
      break;
    case TTipoOperacao::Delete:
      identificador = "EXCLUSÃO";
      break;
    case TTipoOperacao::Patch:
      identificador = "PATCH";
      break;
  }
  if (!APrefixo.empty()) identificador = APrefixo + " " + identificador;

  TIntegracaoRecurso.Close();
  TIntegracaoRecurso.ParamByName("nome_recurso").SetAsString(RetornaNomeRecurso(ANomeApi, AServico));
  TIntegracaoRecurso.ParamByName("stored_procedure").SetAsString(forms::UpperCase(AServico));
  TIntegracaoRecurso.Open();
  if (TIntegracaoRecurso.IsEmpty()) return 0;

  const double novoId = ProximoSequencialLog("veska_mat.sq_integracao_log");
  chamada_ = {novoId, TIntegracaoRecurso.FieldByName("id_integracao_recurso").Value(), identificador, AChave};
  Conexao.StartTransaction();
  try {
    AbrePendentes(novoId);
    TIntegracaoLog.Append();
    TIntegracaoLog.FieldByName("id_integracao_log").SetAsFloat(novoId);
    TIntegracaoLog.FieldByName("id_integracao_recurso").SetValue(chamada_.recurso);
    TIntegracaoLog.FieldByName("timestamp_log").SetAsString(forms::DateTimeToStr(forms::Now()));
    TIntegracaoLog.FieldByName("identificador").SetAsString(identificador);
    TIntegracaoLog.FieldByName("chave").SetAsString(AChave);
    TIntegracaoLog.FieldByName("situacao").SetAsString(kEmAndamento);
    TIntegracaoLog.FieldByName("json_envio").SetAsString(AJsonEnvio);
    TIntegracaoLog.FieldByName("resolve_integracao").SetAsInteger(1);
    TIntegracaoLog.Post();
    TIntegracaoLog.ApplyUpdates();
    TIntegracaoLog.CommitUpdates();
    Conexao.Commit();
  } catch (...) {
    TIntegracaoLog.CancelUpdates();
    if (Conexao.InTransaction()) Conexao.Rollback();
    throw;
  }
  return novoId;
}

void TConexao::RegistraResultado(double AIdLog, const TSituacaoLog& ASituacao, const std::string& AMensagem,
                                 const std::string& AJsonRetorno) {
  const std::string mensagemRetorno = AMensagem.empty() ? AJsonRetorno : AMensagem;
  // The resolved rows, the call's outcome and the resource's last call go in together or not at all.
  Conexao.StartTransaction();
  try {
    AbrePendentes(AIdLog);
    const bool haviaPendentes = !TIntegracaoLog.IsEmpty();
    // Only a call that went through resolves the older pending rows of its key; a failing one
    // leaves them pending beside its own.
    TIntegracaoLog.First();
    while (ASituacao.pendente == 0 && !TIntegracaoLog.Eof()) {
      TIntegracaoLog.Edit();
      TIntegracaoLog.FieldByName("id_resolve_integracao").SetAsFloat(AIdLog);
      TIntegracaoLog.FieldByName("resolve_integracao").SetAsInteger(0);
      TIntegracaoLog.Post();
      TIntegracaoLog.ApplyUpdates();
      TIntegracaoLog.CommitUpdates();
      TIntegracaoLog.Next();
    }

    db::TQuery desfecho;
    desfecho.DatabaseName = Conexao.DatabaseName();
    desfecho.SQL.Assign(std::vector<std::string>{
        "update veska_mat.integracao_log",
        "   set situacao = :situacao, json_retorno = :json_retorno, mensagem_retorno = :mensagem_retorno,",
        "       resolve_integracao = :resolve_integracao", " where id_integracao_log = :id_integracao_log"});
    desfecho.ParamByName("situacao").SetAsString(ASituacao.situacao);
    desfecho.ParamByName("json_retorno").SetAsString(AJsonRetorno);
    desfecho.ParamByName("mensagem_retorno").SetAsString(mensagemRetorno);
    desfecho.ParamByName("resolve_integracao").SetAsInteger(ASituacao.pendente);
    desfecho.ParamByName("id_integracao_log").SetAsFloat(AIdLog);
    desfecho.ExecSQL();

    if (!haviaPendentes) {
      TIntegracaoRecurso.Edit();
      TIntegracaoRecurso.FieldByName("ponteiro_integracao").SetAsString(forms::DateTimeToStr(forms::Now()));
      TIntegracaoRecurso.FieldByName("ultima_mensagem").SetAsString(ASituacao.ultimaMensagem);
      TIntegracaoRecurso.Post();
      TIntegracaoRecurso.ApplyUpdates();
      TIntegracaoRecurso.CommitUpdates();
    }
    Conexao.Commit();
  } catch (...) {
    TIntegracaoLog.CancelUpdates();
    TIntegracaoRecurso.CancelUpdates();
    if (Conexao.InTransaction()) Conexao.Rollback();
    throw;
  }
}

std::string TConexao::RequestJson(const std::string& ANomeApi, const std::string& AOperacao,
                                  const std::string& AServico, const std::string& Aid_integracao,
                                  const net::JsonValue& AJson, int& AStatusCode,
                                  const std::string& AMetodoLog, const std::string& AJsonRetorno) {
  const std::string envio = AJson.ToString();  // UTF-8 already
  const TTipoOperacao tipoEnvio = RetornaTipoOperacao(AOperacao);
  const TTipoOperacao tipoLog = RetornaTipoOperacao(AMetodoLog);

  TDadosAPI.Close();
  TDadosAPI.ParamByName("nome_api").SetAsString(forms::UpperCase(ANomeApi));
  TDadosAPI.Open();
  if (TDadosAPI.IsEmpty() || TDadosAPI.FieldByName("url").IsNull())
    return RetornaJsonErro("URL API não informado.").ToString();

  // The call is recorded before it is made, so that a process that dies during it leaves a
  // pending row; a failure to record it sends nothing and goes on to the caller.
  double idLog = 0;
  try {
    idLog = RegistraChamada(AServico, tipoLog, ANomeApi, "", envio, Aid_integracao);
  } catch (const std::exception& e) {
    throw forms::Exception(std::string(kFalhaLog) + e.what());
  }
  // The outcome completes that row; a failure to write it is the call's failure (the row stays
  // pending, as after a crash).
  bool desfechoGravado = false;
  auto gravaDesfecho = [&](const TSituacaoLog& situacao, const std::string& mensagem,
                           const std::string& retorno) {
    desfechoGravado = true;
    if (idLog == 0) return;
    try {
      RegistraResultado(idLog, situacao, mensagem, retorno);
    } catch (const std::exception& e) {
      throw forms::Exception(std::string(kFalhaLog) + e.what());
    }
  };
  auto gravaLog = [&](const std::string& mensagem, const std::string& retorno, int status) {
    gravaDesfecho(SituacaoPorStatus(status), mensagem, retorno);
  };

  std::string retorno;
  bool retornoGuardado = false;
  try {
    try {
      net::HttpRequest req;
      req.url = TDadosAPI.FieldByName("url").AsString() + "/" + AServico;
      req.headers = {{"Content-Type", "application/json"},
                     {"Content-Encoding", "UTF-8"},
                     {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                     {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"}};
      req.basicAuth = true;
      req.user = TDadosAPI.FieldByName("usuario").AsString();
      req.password = SenhaEndpoint(TDadosAPI.FieldByName("nome").AsString());
      req.body = envio;
      req.method.clear();
      int status = 0;
      switch (tipoEnvio) {
        case TTipoOperacao::Insert:
          req.method = "POST";
          break;
        case TTipoOperacao::Update:
          req.method = "PUT";
          break;
        case TTipoOperacao::Delete:
          req.method = "DELETE";
          break;
        case TTipoOperacao::Query:
        case TTipoOperacao::Patch:
          break;  // nothing is sent
      }
      if (!req.method.empty()) {
        net::HttpResponse resposta = idHTTP.Send(req);
        status = resposta.status;
        retorno = std::move(resposta.body);
      }
      AStatusCode = status;
      // Replies that name the text member "mensagem" are read as "message" (first occurrence only).
      if (size_t p = retorno.find("\"mensagem\""); p != std::string::npos)
        retorno.replace(p, 10, "\"message\"");

      if (retorno.find("status") != std::string::npos && retorno.find("message") != std::string::npos) {
        if (AJsonRetorno != "N") {
          gravaLog("", retorno, AStatusCode);
          return retorno;
        }
        net::JsonValue resposta;
        try {
          resposta = net::JsonValue::Parse(retorno);
        } catch (const net::EJsonError&) {
        }
        const net::JsonValue* situacao = resposta.IsObject() ? resposta.Find("status") : nullptr;
        if (!resposta.IsObject() || (situacao && situacao->Text() != "OK" && !resposta.Find("message"))) {
          // Not an object, or a refusal without its text: the reply is not what we read.
          retornoGuardado = true;
          throw forms::Exception(kForaDoPadrao);
        }
        if (!situacao) {
          gravaLog("", retorno, AStatusCode);
          return retorno;
        }
        if (situacao->Text() != "OK") {
          // A refusal is logged as a refusal: it stays pending and resolves nothing.
          const std::string motivo = resposta.Find("message")->Text();
          gravaDesfecho({kRecusada, "Integração com pendências", 1}, motivo, retorno);
          throw forms::Exception(motivo);
        }
        gravaLog("", retorno, AStatusCode);
        return "OK";
      }
      retornoGuardado = true;
      throw forms::Exception(kForaDoPadrao);
    } catch (const net::EHttpError& e) {
      AStatusCode = e.Status();
      std::string resultado = (e.Status() == 403 && forms::Trim(e.Body()).empty())
                                  ? RetornaJsonErro("403 : Permissão negada").ToString()
                                  : e.Body();
      gravaLog("", resultado, AStatusCode);
      return resultado;
    }
  } catch (const std::exception& e) {
    // Network errors, replies we cannot read and database errors; a call whose outcome is
    // logged already (a refusal, or a failing log write) is not logged again.
    const std::string texto = e.what();
    if (desfechoGravado) throw forms::Exception(texto);
    const std::string resultado = retornoGuardado ? retorno : RetornaJsonErro(texto).ToString();
    const std::string aparado = forms::Trim(texto);
    // The refused connection carries its socket error number at positions 16 to 20.
    const int status = aparado.size() >= 20 && aparado.compare(15, 5, "10061") == 0 ? 10061 : 404;
    gravaLog(retornoGuardado ? texto : "", resultado, status);
    throw forms::Exception(texto);
  }
}
