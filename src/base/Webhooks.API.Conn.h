#pragma once
// The integration client: posts JSON documents to the HTTP endpoints registered in the ERP's
// integration tables and records each call in the integration log, where failed deliveries
// stay pending until a later call for the same key succeeds. Each instance opens a database
// session of its own, so that log rows stay whatever the caller does with its transaction.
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
  // Opens the own session from the parameters of the shared component "Data_Base"; a failure
  // propagates.
  TConexao();
  ~TConexao();
  TConexao(const TConexao&) = delete;
  TConexao& operator=(const TConexao&) = delete;

  net::HttpClient idHTTP;
  db::TDatabase Conexao;
  db::TQuery TDadosAPI;
  db::TQuery TIntegracaoRecurso;
  db::TQuery TIntegracaoLog;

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
  // write lock, before it fails with the database's error (never endlessly).
  static constexpr int kDefaultLockWaitMs = 5000;
  void SetLockWaitMs(int ms);

  // A log row in two steps: the call, pending, before it is made (its id, 0 when the resource
  // is not in the integration tables), then its outcome.
  struct TSituacaoLog {
    std::string situacao, ultimaMensagem;
    int pendente;
  };
  static TSituacaoLog SituacaoPorStatus(int AStatusCode);
  double RegistraChamada(const std::string& AServico, TTipoOperacao ATipo, const std::string& ANomeApi,
                         const std::string& APrefixo, const std::string& AJsonEnvio,
                         const std::string& AChave);
  void RegistraResultado(double AIdLog, const TSituacaoLog& ASituacao, const std::string& AMensagem,
                         const std::string& AJsonRetorno);

 private:
  void DataModuleCreate();
  void AbrePendentes(double AIdLog);
  void ConexaoAfterConnect(db::TDatabase& database);

  db::TUpdateSQL updRecurso_;
  db::TUpdateSQL updLog_;
  struct Chamada {
    double id = 0;
    db::Variant recurso;
    std::string identificador, chave;
  };
  Chamada chamada_;  // the call RegistraChamada recorded last
};
