#pragma once
// The integration client: posts JSON documents to the HTTP endpoints registered in the ERP's
// integration tables and records each call in the integration log, where failed deliveries
// stay pending until a later call for the same key succeeds. Each instance opens a database
// session of its own, so that log rows stay whatever the caller does with its transaction.
#include <memory>
#include <string>
#include <vector>

#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "db/TUpdateSQL.h"
#include "net/HttpClient.h"
#include "net/Json.h"

enum class TTipoOperacao { Insert, Update, Query, Delete, Patch };

class TConexao {
 public:
  // The situations of a call whose outcome the log does not hold yet.
  static constexpr const char* kSituacaoEmAndamento = "Integração em Andamento";
  static constexpr const char* kSituacaoSemResposta = "Integração sem Resposta";

  // The endpoint's reply when the call gets one, else the failure that kept it from one.
  struct TResposta {
    bool respondeu = false;
    int status = 0;
    std::string linhaStatus;  // "HTTP/1.1 503 Service Unavailable" of a reply outside 2xx
    std::string corpo;
    // The reply's Content-Length says its body arrived whole. A body without one ends where the
    // connection closed or at a last chunk the transport does not always wait for: it may have
    // been cut short without the transport knowing it.
    bool corpoInteiro = true;
    int codigoErro = 0;  // without a reply: the socket error (10061 refused, 10060 timed out, 11001 host)
    std::string erro;    // without a reply: its text
    bool talvezEntregue = false;  // without a reply, but the request may have reached the endpoint
    bool naoEnviada = false;      // refused by this station's own client before anything was sent
  };
  // How a notification reads the reply: accepted (2xx and "status" "OK"), refused (an answer
  // that says the request was not taken: 3xx, 4xx, 501, 503, 505, 511, a 2xx whose body refuses
  // it or cannot be read though it arrived whole, or a request that never left or never
  // reached the endpoint) or without an answer (the endpoint may have taken it: a time-out, a
  // connection lost, a reply cut short, a 500, a gateway's 502 or 504).
  enum class TDesfecho { Aceita, Recusada, SemResposta };
  struct TSituacaoLog {
    std::string situacao, ultimaMensagem;
    int pendente;
  };
  struct TLeitura {
    TDesfecho desfecho = TDesfecho::Recusada;
    TSituacaoLog situacao;
    std::string motivo;       // what the operator reads of a refusal or of the failure
    std::string retorno;      // the returned JSON of the call's log row
    std::string mensagemLog;  // the return message of the log row (empty: the returned JSON)
    int status = 0;
  };
  // A call's log row: its id (0 when the resource is not in the integration tables), resource,
  // identifier, key, and the situation and timestamp it reads while it is pending.
  struct TChamada {
    double id = 0;
    db::Variant recurso;
    std::string identificador, chave, situacao, timestamp;
  };
  // The own columns of a new log row (empty: the pending situation, the local time, nothing).
  struct TRegistro {
    std::string situacao, mensagem, retorno, timestamp;
  };

 private:
  // The resource and log queries of one session.
  struct TConsultasLog {
    TConsultasLog();
    explicit TConsultasLog(const std::string& ABase);
    ~TConsultasLog();
    void Configura(const std::string& ABase);
    std::string base;
    db::TQuery recurso, log, recursoPorId;
    db::TUpdateSQL updRecurso, updLog, updRecursoPorId;
  };

 public:
  // Opens the own session from the parameters of the shared component "Data_Base"; a failure
  // propagates.
  TConexao();
  ~TConexao();
  TConexao(const TConexao&) = delete;
  TConexao& operator=(const TConexao&) = delete;

  net::HttpClient idHTTP;
  db::TDatabase Conexao;
  db::TQuery TDadosAPI;

 private:
  TConsultasLog propria_;

 public:
  db::TQuery& TIntegracaoRecurso;
  db::TQuery& TIntegracaoLog;

  std::string RequestJson(const std::string& ANomeApi, const std::string& AOperacao,
                          const std::string& AServico, const std::string& Aid_integracao,
                          const net::JsonValue& AJson, int& AStatusCode, const std::string& AMetodoLog,
                          const std::string& AJsonRetorno);
  bool RecursoHabilitado(const std::string& ANomeApi, const std::string& ANomeRecurso);
  std::string RetornaNomeServico(const std::string& ANomeApi, const std::string& ANomeRecurso);
  std::string RetornaNomeRecurso(const std::string& ANomeApi, const std::string& AServico);
  static std::string RetornaOperacao(const std::string& AOperacao);
  static TTipoOperacao RetornaTipoOperacao(const std::string& AOperacao);
  static net::JsonValue RetornaJsonErro(const std::string& AMensagem);
  double ProximoSequencialLog(const std::string& ASequencia);
  void GravaLogIntegracao(const std::string& AServico, TTipoOperacao ATipo, const std::string& AMensagem,
                          const std::string& ANomeApi, const std::string& APrefixo,
                          const std::string& AJsonRetorno, const std::string& AJsonEnvio,
                          const std::string& AChave, int AStatusCode);

  // How long a write of the own session waits while another connection holds the database's
  // write lock, before it fails with the database's error (never endlessly): the engine's busy
  // time-out unless set.
  void SetLockWaitMs(int ms);
  // The HTTP time-out of every client made from now on (the whole request).
  static void SetTempoLimitePadraoMs(int ms);
  static int TempoLimitePadraoMs();

  // Sends a document's text to the endpoint's service by the method of AOperacao and gives back
  // what came of it, writing no log; the station shows that it waits meanwhile. An endpoint
  // without a URL raises forms::Exception "URL API não informado.".
  TResposta Envia(const std::string& ANomeApi, const std::string& AOperacao, const std::string& AServico,
                  const std::string& AEnvio);
  static TLeitura LeResposta(const TResposta& AResposta);
  static TSituacaoLog SituacaoPorStatus(int AStatusCode);
  static TSituacaoLog SituacaoRecusada();
  static TSituacaoLog SituacaoSemResposta();

  // A log row in two steps through the own session: the call, pending, before it is made (its
  // id, 0 when the resource is not in the integration tables), then its outcome.
  double RegistraChamada(const std::string& AServico, TTipoOperacao ATipo, const std::string& ANomeApi,
                         const std::string& APrefixo, const std::string& AJsonEnvio,
                         const std::string& AChave);
  void RegistraResultado(double AIdLog, const TSituacaoLog& ASituacao, const std::string& AMensagem,
                         const std::string& AJsonRetorno);
  // The same through the shared component's session, inside the unit of work open there (or one
  // of its own): a call recorded together with the caller's change. The outcome is written only
  // while the row still reads the situation and timestamp of AChamada; false when it no longer
  // does (another station has taken the call over or resolved it), and nothing is written.
  TChamada RegistraChamadaCompartilhada(const std::string& AServico, TTipoOperacao ATipo,
                                        const std::string& ANomeApi, const std::string& AJsonEnvio,
                                        const std::string& AChave, const TRegistro& ARegistro);
  bool RegistraResultadoCompartilhado(const TChamada& AChamada, const TSituacaoLog& ASituacao,
                                      const std::string& AMensagem, const std::string& AJsonRetorno);
  // The same without a client: what a station writes again later, once the database lets it
  // (no own session is opened, no logon made for it).
  static bool GravaResultadoCompartilhado(const TChamada& AChamada, const TSituacaoLog& ASituacao,
                                          const std::string& AMensagem, const std::string& AJsonRetorno);

 private:
  // How a reply's body reads.
  struct TCorpo {
    enum Tipo { ForaDoPadrao, NaoLido, SemStatus, Recusa, Ok } tipo = ForaDoPadrao;
    std::string motivo;
  };
  static TCorpo LeCorpo(std::string& ARetorno);
  static std::string ResultadoErroHttp(int AStatus, const std::string& ACorpo);
  static int StatusDaFalha(const std::string& ATexto);
  void DataModuleCreate();
  void ConexaoAfterConnect(db::TDatabase& database);
  bool AbreDadosApi(const std::string& ANomeApi);
  net::HttpRequest MontaRequisicao(TTipoOperacao ATipo, const std::string& AServico,
                                   const std::string& AEnvio);
  net::HttpResponse EnviaHttp(const net::HttpRequest& ARequisicao);
  static void AbrePendentes(TConsultasLog& c, const TChamada& AChamada);
  TChamada RegistraChamadaEm(TConsultasLog& c, const std::string& AServico, TTipoOperacao ATipo,
                             const std::string& ANomeApi, const std::string& APrefixo,
                             const std::string& AJsonEnvio, const std::string& AChave,
                             const TRegistro& ARegistro);
  static bool RegistraResultadoEm(TConsultasLog& c, const TChamada& AChamada, const TSituacaoLog& ASituacao,
                                  const std::string& AMensagem, const std::string& AJsonRetorno,
                                  bool AGuarda);
  TConsultasLog& Compartilhada();

  TChamada chamada_;  // the call RegistraChamada recorded last
  std::unique_ptr<TConsultasLog> compartilhada_;
  static int tempoLimitePadraoMs_;
};
