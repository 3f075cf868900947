#include "base/Webhooks.API.Conn.h"

#include <atomic>
#include <mutex>
#include <tuple>
#include <vector>

#include "base/U_AguardaIntegracao.h"
#include "base/U_Datamodule_Library.h"
#include "base/U_ErroSocket.h"
#include "base/U_VESKA.h"
#include "forms/core/SysUtils.h"

namespace {

const char* const kDataBase = "Data_Base";
const char* const kEmAndamento = TConexao::kSituacaoEmAndamento;
const char* const kRecusada = "Integração Recusada";
const char* const kSemResposta = TConexao::kSituacaoSemResposta;
const char* const kFalhaLog = "Falha ao gravar o log de integração: ";
const char* const kSemUrl = "URL API não informado.";
const char* const kAguardando = "Aguardando a resposta do ERP externo...";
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

TConexao::TConsultasLog::TConsultasLog()
    : recurso("TIntegracaoRecurso"),
      log("TIntegracaoLog"),
      recursoPorId("TIntegracaoRecurso"),
      updRecurso("updRecurso"),
      updLog("updLog"),
      updRecursoPorId("updRecurso") {}

TConexao::TConsultasLog::TConsultasLog(const std::string& ABase) : TConsultasLog() {
  Configura(ABase);
}

TConexao::TConsultasLog::~TConsultasLog() {
  log.SetUpdateObject(nullptr);
  recurso.SetUpdateObject(nullptr);
  recursoPorId.SetUpdateObject(nullptr);
}

void TConexao::TConsultasLog::Configura(const std::string& ABase) {
  base = ABase;
  const std::vector<std::string> colunas = {"select id_integracao_recurso,",
                                            "       id_integracao_api,",
                                            "       nome_recurso,",
                                            "       stored_procedure,",
                                            "       frequencia,",
                                            "       id_job,",
                                            "       ponteiro_integracao,",
                                            "       ultima_mensagem,",
                                            "       resolve_automatico",
                                            "  from veska_mat.integracao_recurso r"};
  std::vector<std::string> porNome = colunas;
  for (const char* linha : {" where upper(r.nome_recurso) = upper( :nome_recurso )",
                            "   and upper(r.stored_procedure) like '%' || upper( :stored_procedure ) || '%'",
                            "   and rownum <= 1"})
    porNome.push_back(linha);
  std::vector<std::string> porId = colunas;
  porId.push_back(" where r.id_integracao_recurso = :id_integracao_recurso");
  const std::vector<std::string> gravaRecurso = {"update veska_mat.integracao_recurso",
                                                 "   set ponteiro_integracao = :ponteiro_integracao,",
                                                 "       ultima_mensagem = :ultima_mensagem",
                                                 " where id_integracao_recurso = :OLD_id_integracao_recurso"};
  for (auto [q, sql, upd] : {std::tuple<db::TQuery*, const std::vector<std::string>*, db::TUpdateSQL*>{
                                 &recurso, &porNome, &updRecurso},
                             std::tuple<db::TQuery*, const std::vector<std::string>*, db::TUpdateSQL*>{
                                 &recursoPorId, &porId, &updRecursoPorId}}) {
    q->DatabaseName = ABase;
    q->SQL.Assign(*sql);
    upd->ModifySQL.Assign(gravaRecurso);
    q->SetCachedUpdates(true);
    q->SetUpdateObject(upd);
  }

  log.DatabaseName = ABase;
  log.SQL.Assign(std::vector<std::string>{
      "select il.id_integracao_log,", "       il.id_integracao_recurso,", "       il.timestamp_log,",
      "       il.identificador,", "       il.chave,", "       il.situacao,", "       il.json_envio,",
      "       il.json_retorno,", "       il.mensagem_retorno,", "       il.resolve_integracao,",
      "       il.id_resolve_integracao", "  from veska_mat.integracao_log il",
      " where il.id_integracao_recurso = :id_integracao_recurso",
      "   and il.id_integracao_log < :id_integracao_log", "   and il.identificador = :identificador",
      "   and il.resolve_integracao = 1", "   and il.chave = :chave"});
  updLog.ModifySQL.Assign(std::vector<std::string>{"update veska_mat.integracao_log",
                                                   "   set resolve_integracao = :resolve_integracao,",
                                                   "       id_resolve_integracao = :id_resolve_integracao",
                                                   " where id_integracao_log = :OLD_id_integracao_log"});
  updLog.InsertSQL.Assign(std::vector<std::string>{
      "insert into veska_mat.integracao_log",
      "  (id_integracao_log, id_integracao_recurso, timestamp_log, identificador, chave, situacao,",
      "   json_envio, json_retorno, mensagem_retorno, resolve_integracao, id_resolve_integracao)", "values",
      "  (:id_integracao_log, :id_integracao_recurso, :timestamp_log, :identificador, :chave, :situacao,",
      "   :json_envio, :json_retorno, :mensagem_retorno, :resolve_integracao, :id_resolve_integracao)"});
  log.SetCachedUpdates(true);
  log.SetUpdateObject(&updLog);
}

int TConexao::tempoLimitePadraoMs_ = net::HttpClient::kDefaultTimeoutMs;

TConexao::TConexao()
    : Conexao("Conexao"),
      TDadosAPI("TDadosAPI"),
      TIntegracaoRecurso(propria_.recurso),
      TIntegracaoLog(propria_.log) {
  const std::string nome = NovoNomeConexao();
  Conexao.SetDatabaseName(nome);
  Conexao.DriverName = "ORACLE";
  Conexao.LoginPrompt = false;
  Conexao.AfterConnect = [this](db::TDatabase& database) { ConexaoAfterConnect(database); };
  idHTTP.SetTimeoutMs(tempoLimitePadraoMs_);

  TDadosAPI.DatabaseName = nome;
  TDadosAPI.SQL.Assign(
      std::vector<std::string>{"SELECT api.id_integracao_api,", "       api.nome,", "       CASE",
                               "         WHEN substr(api.url, length(api.url), 1) = '/' THEN",
                               "          substr(api.url, 1, length(api.url) - 1)", "         ELSE",
                               "          api.url", "       END url,", "       trim(api.usuario) usuario",
                               "  FROM veska_mat.integracao_api api", " WHERE UPPER(nome) = :nome_api"});
  propria_.Configura(nome);

  DataModuleCreate();
}

void TConexao::SetTempoLimitePadraoMs(int ms) {
  tempoLimitePadraoMs_ = ms < 1 ? 1 : ms;
}

int TConexao::TempoLimitePadraoMs() {
  return tempoLimitePadraoMs_;
}

TConexao::~TConexao() {
  compartilhada_.reset();
  Conexao.Close();
}

void TConexao::DataModuleCreate() {
  db::TDatabase* compartilhado = db::TDatabase::Find(kDataBase);
  if (!compartilhado) throw db::EDatabaseError("Database '" + std::string(kDataBase) + "' not found");
  for (const char* nome : {"SERVER NAME", "USER NAME", "PASSWORD", "DEFAULT COMPANY"})
    Conexao.Params.SetValues(nome, compartilhado->Params.Values(nome));
  Conexao.Open();
}

void TConexao::ConexaoAfterConnect(db::TDatabase& database) {
  // Only the application role; the NLS settings and the company are not set on this session.
  db::TQuery q;
  q.DatabaseName = database.DatabaseName();
  const std::string senha = SenhaPapelAplicacao();
  q.SQL.Add("SET ROLE VESKA_USER IDENTIFIED BY \"" + senha + "\"");  // quoted, as the data module does
  try {
    q.ExecSQL();
  } catch (forms::Exception& e) {
    e.SetMessage(SemSegredo(e.Message(), senha));
    throw;
  }
}

void TConexao::SetLockWaitMs(int ms) {
  Conexao.GetSession().SetBusyTimeout(ms);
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

namespace {

std::string Identificador(TTipoOperacao ATipo, const std::string& APrefixo) {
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
  return APrefixo.empty() ? identificador : APrefixo + " " + identificador;
}

}  // namespace

// The older pending rows of a call's resource, identifier and key.
void TConexao::AbrePendentes(TConsultasLog& c, const TChamada& AChamada) {
  c.log.Close();
  c.log.ParamByName("id_integracao_recurso").SetValue(AChamada.recurso);
  c.log.ParamByName("id_integracao_log").SetAsFloat(AChamada.id);
  c.log.ParamByName("identificador").SetAsString(AChamada.identificador);
  c.log.ParamByName("chave").SetAsString(AChamada.chave);
  c.log.Open();
}

TConexao::TChamada TConexao::RegistraChamadaEm(TConsultasLog& c, const std::string& AServico,
                                               TTipoOperacao ATipo, const std::string& ANomeApi,
                                               const std::string& APrefixo, const std::string& AJsonEnvio,
                                               const std::string& AChave, const TRegistro& ARegistro) {
  TChamada chamada;
  chamada.identificador = Identificador(ATipo, APrefixo);
  chamada.chave = AChave;
  chamada.situacao = ARegistro.situacao.empty() ? std::string(kEmAndamento) : ARegistro.situacao;
  chamada.timestamp = ARegistro.timestamp.empty() ? forms::DateTimeToStr(forms::Now()) : ARegistro.timestamp;
  c.recurso.Close();
  c.recurso.ParamByName("nome_recurso").SetAsString(RetornaNomeRecurso(ANomeApi, AServico));
  c.recurso.ParamByName("stored_procedure").SetAsString(forms::UpperCase(AServico));
  c.recurso.Open();
  if (c.recurso.IsEmpty()) return chamada;

  chamada.id = ProximoSequencialLog("veska_mat.sq_integracao_log");
  chamada.recurso = c.recurso.FieldByName("id_integracao_recurso").Value();
  db::UnitOfWork unidade(db::TDatabase::Find(c.base)->GetSession());
  try {
    AbrePendentes(c, chamada);
    c.log.Append();
    c.log.FieldByName("id_integracao_log").SetAsFloat(chamada.id);
    c.log.FieldByName("id_integracao_recurso").SetValue(chamada.recurso);
    c.log.FieldByName("timestamp_log").SetAsString(chamada.timestamp);
    c.log.FieldByName("identificador").SetAsString(chamada.identificador);
    c.log.FieldByName("chave").SetAsString(AChave);
    c.log.FieldByName("situacao").SetAsString(chamada.situacao);
    c.log.FieldByName("json_envio").SetAsString(AJsonEnvio);
    if (!ARegistro.retorno.empty()) c.log.FieldByName("json_retorno").SetAsString(ARegistro.retorno);
    if (!ARegistro.mensagem.empty()) c.log.FieldByName("mensagem_retorno").SetAsString(ARegistro.mensagem);
    c.log.FieldByName("resolve_integracao").SetAsInteger(1);
    c.log.Post();
    c.log.ApplyUpdates();
    c.log.CommitUpdates();
    unidade.Commit();
  } catch (...) {
    if (c.log.Active()) c.log.CancelUpdates();
    throw;
  }
  return chamada;
}

bool TConexao::RegistraResultadoEm(TConsultasLog& c, const TChamada& AChamada, const TSituacaoLog& ASituacao,
                                   const std::string& AMensagem, const std::string& AJsonRetorno,
                                   bool AGuarda) {
  const std::string mensagemRetorno = AMensagem.empty() ? AJsonRetorno : AMensagem;
  // The call's outcome, the resolved rows and the resource's last call go in together or not at all.
  db::UnitOfWork unidade(db::TDatabase::Find(c.base)->GetSession());
  try {
    db::TQuery desfecho;
    desfecho.DatabaseName = c.base;
    std::vector<std::string> sql = {
        "update veska_mat.integracao_log",
        "   set situacao = :situacao, json_retorno = :json_retorno, mensagem_retorno = :mensagem_retorno,",
        "       resolve_integracao = :resolve_integracao", " where id_integracao_log = :id_integracao_log"};
    // Guarded: written only while the row is still the pending call this station sent.
    if (AGuarda)
      sql.push_back(
          "   and situacao = :situacao_pendente and timestamp_log = :timestamp_pendente"
          " and nvl(resolve_integracao, 1) <> 0 and id_resolve_integracao is null");
    desfecho.SQL.Assign(sql);
    desfecho.ParamByName("situacao").SetAsString(ASituacao.situacao);
    desfecho.ParamByName("json_retorno").SetAsString(AJsonRetorno);
    desfecho.ParamByName("mensagem_retorno").SetAsString(mensagemRetorno);
    desfecho.ParamByName("resolve_integracao").SetAsInteger(ASituacao.pendente);
    desfecho.ParamByName("id_integracao_log").SetAsFloat(AChamada.id);
    if (AGuarda) {
      desfecho.ParamByName("situacao_pendente").SetAsString(AChamada.situacao);
      desfecho.ParamByName("timestamp_pendente").SetAsString(AChamada.timestamp);
    }
    desfecho.ExecSQL();
    if (AGuarda && desfecho.RowsAffected() != 1) return false;

    AbrePendentes(c, AChamada);
    const bool haviaPendentes = !c.log.IsEmpty();
    // Only a call that went through resolves the older pending rows of its key; a failing one
    // leaves them pending beside its own.
    c.log.First();
    while (ASituacao.pendente == 0 && !c.log.Eof()) {
      c.log.Edit();
      c.log.FieldByName("id_resolve_integracao").SetAsFloat(AChamada.id);
      c.log.FieldByName("resolve_integracao").SetAsInteger(0);
      c.log.Post();
      c.log.ApplyUpdates();
      c.log.CommitUpdates();
      c.log.Next();
    }

    if (!haviaPendentes) {
      // The resource as the call found it, or (a call recorded by another process) by its id.
      db::TQuery* recurso = &c.recurso;
      if (!c.recurso.Active() || c.recurso.IsEmpty() ||
          c.recurso.FieldByName("id_integracao_recurso").AsString() != AChamada.recurso.AsString()) {
        recurso = &c.recursoPorId;
        recurso->Close();
        recurso->ParamByName("id_integracao_recurso").SetValue(AChamada.recurso);
        recurso->Open();
      }
      if (!recurso->IsEmpty()) {
        recurso->Edit();
        recurso->FieldByName("ponteiro_integracao").SetAsString(forms::DateTimeToStr(forms::Now()));
        recurso->FieldByName("ultima_mensagem").SetAsString(ASituacao.ultimaMensagem);
        recurso->Post();
        recurso->ApplyUpdates();
        recurso->CommitUpdates();
      }
    }
    unidade.Commit();
  } catch (...) {
    for (db::TQuery* q : {&c.log, &c.recurso, &c.recursoPorId})
      if (q->Active()) q->CancelUpdates();
    throw;
  }
  return true;
}

double TConexao::RegistraChamada(const std::string& AServico, TTipoOperacao ATipo,
                                 const std::string& ANomeApi, const std::string& APrefixo,
                                 const std::string& AJsonEnvio, const std::string& AChave) {
  chamada_ = RegistraChamadaEm(propria_, AServico, ATipo, ANomeApi, APrefixo, AJsonEnvio, AChave, {});
  return chamada_.id;
}

void TConexao::RegistraResultado(double AIdLog, const TSituacaoLog& ASituacao, const std::string& AMensagem,
                                 const std::string& AJsonRetorno) {
  TChamada chamada = chamada_;
  chamada.id = AIdLog;
  RegistraResultadoEm(propria_, chamada, ASituacao, AMensagem, AJsonRetorno, false);
}

TConexao::TChamada TConexao::RegistraChamadaCompartilhada(const std::string& AServico, TTipoOperacao ATipo,
                                                          const std::string& ANomeApi,
                                                          const std::string& AJsonEnvio,
                                                          const std::string& AChave,
                                                          const TRegistro& ARegistro) {
  return RegistraChamadaEm(Compartilhada(), AServico, ATipo, ANomeApi, "", AJsonEnvio, AChave, ARegistro);
}

bool TConexao::RegistraResultadoCompartilhado(const TChamada& AChamada, const TSituacaoLog& ASituacao,
                                              const std::string& AMensagem, const std::string& AJsonRetorno) {
  return RegistraResultadoEm(Compartilhada(), AChamada, ASituacao, AMensagem, AJsonRetorno, true);
}

bool TConexao::GravaResultadoCompartilhado(const TChamada& AChamada, const TSituacaoLog& ASituacao,
                                           const std::string& AMensagem, const std::string& AJsonRetorno) {
  TConsultasLog consultas(kDataBase);
  return RegistraResultadoEm(consultas, AChamada, ASituacao, AMensagem, AJsonRetorno, true);
}

TConexao::TConsultasLog& TConexao::Compartilhada() {
  if (!compartilhada_) compartilhada_ = std::make_unique<TConsultasLog>(kDataBase);
  return *compartilhada_;
}

net::HttpRequest TConexao::MontaRequisicao(TTipoOperacao ATipo, const std::string& AServico,
                                           const std::string& AEnvio) {
  net::HttpRequest req;
  req.url = TDadosAPI.FieldByName("url").AsString() + "/" + AServico;
  req.headers = {{"Content-Type", "application/json"},
                 {"Content-Encoding", "UTF-8"},
                 {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                 {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
                 // The reply as sent, uncompressed: its Content-Length or chunks then tell whether
                 // the body arrived whole.
                 {"Accept-Encoding", "identity"}};
  req.basicAuth = true;
  req.user = TDadosAPI.FieldByName("usuario").AsString();
  req.password = SenhaEndpoint(TDadosAPI.FieldByName("nome").AsString());
  req.body = AEnvio;
  req.method.clear();
  switch (ATipo) {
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
  return req;
}

bool TConexao::AbreDadosApi(const std::string& ANomeApi) {
  TDadosAPI.Close();
  TDadosAPI.ParamByName("nome_api").SetAsString(forms::UpperCase(ANomeApi));
  TDadosAPI.Open();
  return !TDadosAPI.IsEmpty() && !TDadosAPI.FieldByName("url").IsNull();
}

net::HttpResponse TConexao::EnviaHttp(const net::HttpRequest& ARequisicao) {
  net::HttpResponse resposta;
  AguardaIntegracao(kAguardando, [&] { resposta = idHTTP.Send(ARequisicao); });
  return resposta;
}

TConexao::TCorpo TConexao::LeCorpo(std::string& ARetorno) {
  // Replies that name the text member "mensagem" are read as "message" (first occurrence only).
  if (size_t p = ARetorno.find("\"mensagem\""); p != std::string::npos)
    ARetorno.replace(p, 10, "\"message\"");
  TCorpo corpo;
  if (ARetorno.find("status") == std::string::npos || ARetorno.find("message") == std::string::npos) {
    corpo.tipo = TCorpo::ForaDoPadrao;
    return corpo;
  }
  net::JsonValue resposta;
  try {
    resposta = net::JsonValue::Parse(ARetorno);
  } catch (const net::EJsonError&) {
  }
  const net::JsonValue* situacao = resposta.IsObject() ? resposta.Find("status") : nullptr;
  // Not an object, or a refusal without its text: the reply is not what we read.
  if (!resposta.IsObject() || (situacao && situacao->Text() != "OK" && !resposta.Find("message")))
    corpo.tipo = TCorpo::NaoLido;
  else if (!situacao)
    corpo.tipo = TCorpo::SemStatus;
  else if (situacao->Text() != "OK") {
    corpo.tipo = TCorpo::Recusa;
    corpo.motivo = resposta.Find("message")->Text();
  } else {
    corpo.tipo = TCorpo::Ok;
  }
  return corpo;
}

std::string TConexao::RequestJson(const std::string& ANomeApi, const std::string& AOperacao,
                                  const std::string& AServico, const std::string& Aid_integracao,
                                  const net::JsonValue& AJson, int& AStatusCode,
                                  const std::string& AMetodoLog, const std::string& AJsonRetorno) {
  const std::string envio = AJson.ToString();  // UTF-8 already
  const TTipoOperacao tipoEnvio = RetornaTipoOperacao(AOperacao);
  const TTipoOperacao tipoLog = RetornaTipoOperacao(AMetodoLog);

  if (!AbreDadosApi(ANomeApi)) return RetornaJsonErro(kSemUrl).ToString();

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
      const net::HttpRequest req = MontaRequisicao(tipoEnvio, AServico, envio);
      int status = 0;
      if (!req.method.empty()) {
        net::HttpResponse resposta = EnviaHttp(req);
        status = resposta.status;
        retorno = std::move(resposta.body);
      }
      AStatusCode = status;
      const TCorpo corpo = LeCorpo(retorno);
      if (corpo.tipo != TCorpo::ForaDoPadrao && AJsonRetorno != "N") {
        gravaLog("", retorno, AStatusCode);
        return retorno;
      }
      switch (corpo.tipo) {
        case TCorpo::ForaDoPadrao:
        case TCorpo::NaoLido:
          retornoGuardado = true;
          throw forms::Exception(kForaDoPadrao);
        case TCorpo::SemStatus:
          gravaLog("", retorno, AStatusCode);
          return retorno;
        case TCorpo::Recusa:
          // A refusal is logged as a refusal: it stays pending and resolves nothing.
          gravaDesfecho(SituacaoRecusada(), corpo.motivo, retorno);
          throw forms::Exception(corpo.motivo);
        case TCorpo::Ok:
          break;
      }
      gravaLog("", retorno, AStatusCode);
      return "OK";
    } catch (const net::EHttpError& e) {
      AStatusCode = e.Status();
      const std::string resultado = ResultadoErroHttp(e.Status(), e.Body());
      gravaLog("", resultado, AStatusCode);
      return resultado;
    }
  } catch (const std::exception& e) {
    // Network errors, replies we cannot read and database errors; a call whose outcome is
    // logged already (a refusal, or a failing log write) is not logged again.
    const std::string texto = e.what();
    if (desfechoGravado) throw forms::Exception(texto);
    const std::string resultado = retornoGuardado ? retorno : RetornaJsonErro(texto).ToString();
    gravaLog(retornoGuardado ? texto : "", resultado, StatusDaFalha(texto));
    throw forms::Exception(texto);
  }
}

std::string TConexao::ResultadoErroHttp(int AStatus, const std::string& ACorpo) {
  return (AStatus == 403 && forms::Trim(ACorpo).empty())
             ? RetornaJsonErro("403 : Permissão negada").ToString()
             : ACorpo;
}

int TConexao::StatusDaFalha(const std::string& ATexto) {
  const std::string aparado = forms::Trim(ATexto);
  // The refused connection carries its socket error number at positions 16 to 20.
  return aparado.size() >= 20 && aparado.compare(15, 5, "10061") == 0 ? 10061 : 404;
}

TConexao::TSituacaoLog TConexao::SituacaoRecusada() {
  return {kRecusada, "Integração com pendências", 1};
}

TConexao::TSituacaoLog TConexao::SituacaoSemResposta() {
  return {kSemResposta, "Integração com pendências", 1};
}

TConexao::TResposta TConexao::Envia(const std::string& ANomeApi, const std::string& AOperacao,
                                    const std::string& AServico, const std::string& AEnvio) {
  if (!AbreDadosApi(ANomeApi)) throw forms::Exception(kSemUrl);
  const net::HttpRequest req = MontaRequisicao(RetornaTipoOperacao(AOperacao), AServico, AEnvio);
  TResposta r;
  if (req.method.empty()) {
    r.respondeu = true;  // nothing to send: read as an empty reply
    return r;
  }
  try {
    net::HttpResponse resposta = EnviaHttp(req);
    r.respondeu = true;
    r.status = resposta.status;
    r.corpo = std::move(resposta.body);
    const std::string tamanho = forms::Trim(resposta.Header("Content-Length"));
    r.corpoInteiro = !tamanho.empty() && tamanho == std::to_string(r.corpo.size());
  } catch (const net::EHttpError& e) {
    r.respondeu = true;
    r.status = e.Status();
    r.linhaStatus = e.Message();
    r.corpo = e.Body();
  } catch (const net::ENetworkError& e) {
    r.codigoErro = e.Code();
    r.erro = e.what();
    // Refused, unknown host or a TLS handshake that failed: the request never reached the
    // endpoint; refused by this client, it never left. A time-out, a connection lost (also one
    // that ended without a word after the endpoint asked for the client's certificate) or a
    // reply cut short may come after the endpoint took it.
    r.naoEnviada = e.Failure() == net::NetworkFailure::NotSent;
    const bool naoChegou = r.naoEnviada || e.Code() == 10061 || e.Code() == 11001 ||
                           e.Failure() == net::NetworkFailure::ServerCertificate ||
                           e.Failure() == net::NetworkFailure::ClientCertificate ||
                           e.Failure() == net::NetworkFailure::ClientCredentials;
    r.talvezEntregue = !naoChegou;
  } catch (const std::exception& e) {
    // Credentials that cannot be read: nothing was sent.
    r.erro = net::WithoutUserInfo(e.what());
  }
  return r;
}

namespace {

// The failure of a call without a reply as the operator reads it: the plant's own text of a
// socket error, with its number.
std::string TextoFalha(const TConexao::TResposta& r) {
  if (r.naoEnviada) return "A configuração do endpoint não permite este envio: " + r.erro;
  if (auto texto = TextoErroSocket(r.codigoErro))
    return *texto + " (Socket Error # " + std::to_string(r.codigoErro) + ").";
  return r.erro;
}

// Whether an answer outside 2xx says that the request was not taken: a redirect (nothing done
// here), a client error, or a server that does not do it (not implemented, unavailable, HTTP
// version, network login). A 500, a gateway's 502 or 504 and the like may come after the
// service took it.
bool StatusRecusa(int status) {
  return status < 500 || status == 501 || status == 503 || status == 505 || status == 511 || status > 599;
}

}  // namespace

TConexao::TLeitura TConexao::LeResposta(const TResposta& AResposta) {
  TLeitura l;
  l.status = AResposta.status;
  if (!AResposta.respondeu) {
    l.retorno = RetornaJsonErro(AResposta.erro).ToString();
    l.motivo = TextoFalha(AResposta);
    l.mensagemLog = l.motivo;
    if (AResposta.talvezEntregue) {
      l.desfecho = TDesfecho::SemResposta;
      l.situacao = SituacaoSemResposta();
    } else {
      l.desfecho = TDesfecho::Recusada;
      l.situacao = SituacaoPorStatus(StatusDaFalha(AResposta.erro));
    }
    return l;
  }
  l.retorno = AResposta.corpo;
  if (AResposta.status < 200 || AResposta.status > 299) {
    l.retorno = ResultadoErroHttp(AResposta.status, AResposta.corpo);
    const std::string linha =
        AResposta.linhaStatus.empty() ? "HTTP " + std::to_string(AResposta.status) : AResposta.linhaStatus;
    if (!StatusRecusa(AResposta.status)) {
      l.desfecho = TDesfecho::SemResposta;
      l.situacao = SituacaoSemResposta();
      l.motivo = "O ERP externo não confirmou o recebimento: " + linha + ".";
      l.mensagemLog = l.motivo;
      return l;
    }
    l.desfecho = TDesfecho::Recusada;
    // A refusal without a text says its status.
    l.motivo = forms::Trim(AResposta.corpo).empty() ? linha + " (resposta sem texto)." : l.retorno;
    l.situacao = SituacaoPorStatus(AResposta.status);
    return l;
  }
  const TCorpo corpo = LeCorpo(l.retorno);
  l.desfecho = TDesfecho::Recusada;
  switch (corpo.tipo) {
    case TCorpo::ForaDoPadrao:
    case TCorpo::NaoLido:
      if (!AResposta.corpoInteiro) {
        // Nothing says the body is whole: it may be a reply cut short.
        l.desfecho = TDesfecho::SemResposta;
        l.situacao = SituacaoSemResposta();
        l.motivo = "A resposta do ERP externo (HTTP " + std::to_string(AResposta.status) +
                   ", sem tamanho declarado) não pôde ser lida: pode ter sido interrompida.";
        l.mensagemLog = l.motivo;
        break;
      }
      l.motivo = kForaDoPadrao;
      l.mensagemLog = kForaDoPadrao;
      l.situacao = SituacaoPorStatus(404);
      break;
    case TCorpo::SemStatus:
      l.motivo = l.retorno;
      l.situacao = SituacaoPorStatus(AResposta.status);
      break;
    case TCorpo::Recusa:
      l.motivo = corpo.motivo;
      l.mensagemLog = corpo.motivo;
      l.situacao = SituacaoRecusada();
      break;
    case TCorpo::Ok:
      l.desfecho = TDesfecho::Aceita;
      l.situacao = SituacaoPorStatus(AResposta.status);
      break;
  }
  return l;
}
