// The integration client against the webhook endpoint simulator on loopback, on an ERP
// database file bound through DBSync, with its own second connection to the same file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "base/Webhooks.API.Conn.h"
#include "db/Session.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "host/Library.h"
#include "webhook-endpoint/WebhookEndpoint.h"

namespace {

const char* const kSenhaEndpoint = "s3nha-do-endpoint";
const char* const kForaDoPadrao =
    "Atenção Json fora do padrão esperado pelo Kolbrite ERP! Campos esperados: status e message, por favor "
    "verifique!";

struct LogRow {
  int64_t id = 0;
  std::string identificador, chave, situacao, envio, retorno, mensagem;
  int64_t resolve = -1;
  db::Variant idResolve;
};

class ConexaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("erp.db").toStdString();
    const std::string rolePassword = "papel-" + erp::TestDatabase::RolePassword();
    erp::DemoDatabase::CreateEmpty(path, {rolePassword, ""});
    const std::string roleFile = dir.filePath("role-password").toStdString();
    std::ofstream(roleFile) << rolePassword << "\n";
    chmod(roleFile.c_str(), 0600);
    setenv("KOLBRITE_ROLE_PASSWORD_FILE", roleFile.c_str(), 1);

    shared = erp::OpenSession(path, "OPERADOR");
    erp::CreateUser(*shared, "OPERADOR", erp::TestDatabase::UserPassword());
    erp::InstallSessionFactory();
    int n = 0;
    for (auto [name, value] : {std::pair<std::string, std::string>{"SERVER NAME", path},
                               {"USER NAME", "OPERADOR"},
                               {"PASSWORD", erp::TestDatabase::UserPassword()},
                               {"DEFAULT COMPANY", "1"}})
      shared->Execute("insert into veska.veska_session (name, c_value, n_value) values (:n, :c, :v)",
                      {{"n", "*BDE*" + name}, {"c", value}, {"v", ++n}});
    kb::LibraryLoad(dir.path().toStdString());
    kb::DBSync(shared.get());

    endpoint.Start();
    shared->Execute(
        "insert into veska_mat.integracao_api (id_integracao_api, nome, url, usuario) "
        "values (1, 'KOLBRITEWEBHOOKS', :url, ' kolbrite ')",
        {{"url", endpoint.BaseUrl() + "/"}});
    SenhasDosEndpoints(std::string("OutroEndpoint=x\n kolbriteWebhooks =") + kSenhaEndpoint + "\n", 0600);
    shared->Execute(
        "insert into veska_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso, "
        "stored_procedure, ultima_mensagem) values (7, 1, 'RecebimentoProdutos', 'RecebimentoProdutos', "
        "'inicial')");
  }

  void TearDown() override {
    kb::LibraryExit();
    db::TDatabase::SetSessionFactory(nullptr);
    endpoint.Stop();
    unsetenv("KOLBRITE_ROLE_PASSWORD_FILE");
    unsetenv("KOLBRITE_ENDPOINT_PASSWORDS_FILE");
  }

  // The endpoints' passwords in their setting file, one "NAME=password" a line.
  void SenhasDosEndpoints(const std::string& linhas, mode_t modo) {
    const std::string arquivo = dir.filePath("endpoint-passwords").toStdString();
    std::ofstream(arquivo) << linhas;
    chmod(arquivo.c_str(), modo);
    setenv("KOLBRITE_ENDPOINT_PASSWORDS_FILE", arquivo.c_str(), 1);
  }

  static net::JsonValue Documento() {
    net::JsonValue doc = net::JsonValue::Object();
    doc.Add("documento", "RecebimentoProdutos");
    doc.Add("operacao", "insert");
    doc.Add("id_integracao", net::JsonValue::NumberText("42"));
    net::JsonValue& dados = doc.Add("dados", net::JsonValue::Object());
    dados.Add("codigo_empresa", 1);
    dados.Add("cnpj", "");
    dados.Add("itens", net::JsonValue::Array()).Push(net::JsonValue::Object()).Add("peso", 12.5);
    return doc;
  }

  // RequestJson with the reception notification's arguments.
  std::string Envia(TConexao& c, int& status, const std::string& retorno = "N",
                    const std::string& chave = "42", const std::string& operacao = "I",
                    const std::string& metodoLog = "I") {
    return c.RequestJson("KolbriteWebhooks", operacao, "RecebimentoProdutos", chave, Documento(), status,
                         metodoLog, retorno);
  }

  std::vector<LogRow> Log() {
    std::vector<LogRow> rows;
    auto st = shared->Prepare(
        "select id_integracao_log, identificador, chave, situacao, json_envio, json_retorno, "
        "mensagem_retorno, "
        "resolve_integracao, id_resolve_integracao from veska_mat.integracao_log order by id_integracao_log");
    while (st->Step()) {
      LogRow r;
      r.id = st->Column(0).AsInteger();
      r.identificador = st->Column(1).AsString();
      r.chave = st->Column(2).AsString();
      r.situacao = st->Column(3).AsString();
      r.envio = st->Column(4).AsString();
      r.retorno = st->Column(5).AsString();
      r.mensagem = st->Column(6).AsString();
      r.resolve = st->Column(7).AsInteger();
      r.idResolve = st->Column(8);
      rows.push_back(r);
    }
    return rows;
  }

  std::string Recurso(const std::string& column) {
    auto st = shared->Prepare("select " + column +
                              " from veska_mat.integracao_recurso where id_integracao_recurso = 7");
    return st->Step() ? st->Column(0).AsString() : "<none>";
  }

  void ApontaPara(const std::string& url) {
    shared->Execute("update veska_mat.integracao_api set url = :u where id_integracao_api = 1", {{"u", url}});
  }

  QTemporaryDir dir;
  std::string path;
  std::unique_ptr<db::Session> shared;
  sim::WebhookEndpoint endpoint{{"127.0.0.1", 0, "kolbrite", kSenhaEndpoint, "", ""}};
};

TEST_F(ConexaoTest, PostsTheDocumentAndLogsTheCall) {
  TConexao c;
  int status = -1;
  // The endpoint is named in lower case; its URL is stored with a trailing "/".
  std::string reply = Envia(c, status, "S");
  EXPECT_EQ(reply, R"({"status":"OK","message":"Recebido"})");
  EXPECT_EQ(status, 200);

  auto reqs = endpoint.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].path, "/RecebimentoProdutos");
  EXPECT_TRUE(reqs[0].authorized);
  EXPECT_EQ(reqs[0].user, "kolbrite");
  EXPECT_EQ(reqs[0].body, Documento().ToString());
  EXPECT_EQ(reqs[0].body, R"({"documento":"RecebimentoProdutos","operacao":"insert","id_integracao":42,)"
                          R"("dados":{"codigo_empresa":1,"cnpj":"","itens":[{"peso":12.5}]}})");
  EXPECT_EQ(reqs[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(reqs[0].Header("Content-Encoding"), "UTF-8");
  EXPECT_EQ(reqs[0].Header("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  EXPECT_EQ(reqs[0].Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
  EXPECT_EQ(reqs[0].Header("Accept-Encoding"), "identity");

  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].identificador, "INCLUSÃO");
  EXPECT_EQ(log[0].chave, "42");
  EXPECT_EQ(log[0].situacao, "Integração Concluida");
  EXPECT_EQ(log[0].envio, reqs[0].body);
  EXPECT_EQ(log[0].retorno, reply);
  EXPECT_EQ(log[0].mensagem, reply);
  EXPECT_EQ(log[0].resolve, 0);
  EXPECT_EQ(Recurso("ultima_mensagem"), "Integração OK");
  EXPECT_NE(Recurso("ponteiro_integracao"), "");
}

TEST_F(ConexaoTest, MethodsAndLogIdentifiers) {
  struct Case {
    std::string operacao, metodoLog, method, identificador;
  } cases[] = {
      {"I", "D", "POST", "EXCLUSÃO"},  // an undo is posted and logged as a delete
      {"U", "U", "PUT", "ALTERAÇÃO"},
      {"D", "I", "DELETE", "INCLUSÃO"},
  };
  TConexao c;
  for (const auto& k : cases) {
    endpoint.ClearRequests();
    int status = 0;
    EXPECT_EQ(Envia(c, status, "N", "1", k.operacao, k.metodoLog), "OK");
    auto reqs = endpoint.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, k.method);
    EXPECT_EQ(reqs[0].body, Documento().ToString());  // DELETE carries the body too
    EXPECT_EQ(Log().back().identificador, k.identificador);
  }
  // A query or patch sends nothing: its empty reply is not what the client expects.
  endpoint.ClearRequests();
  int status = 0;
  EXPECT_THROW(Envia(c, status, "N", "1", "G"), forms::Exception);
  EXPECT_TRUE(endpoint.Requests().empty());
  EXPECT_EQ(Log().back().mensagem, kForaDoPadrao);
}

TEST_F(ConexaoTest, RepliesAndTheirLogRows) {
  struct Case {
    const char* name;
    int httpStatus;
    std::string body;
    std::string flag;
    std::string result;  // empty: the call raises `error`
    std::string error;
    std::vector<std::string> situacoes;  // of the rows it leaves
    std::string retorno;                 // json_retorno of its last row
    std::string mensagem;                // mensagem_retorno of its last row
  } cases[] = {
      {"mensagem read as message",
       200,
       R"({"status":"OK","mensagem":"gravado"})",
       "N",
       "OK",
       "",
       {"Integração Concluida"},
       R"({"status":"OK","message":"gravado"})",
       R"({"status":"OK","message":"gravado"})"},
      {"reply text kept",
       201,
       R"({"status":"OK","message":"x","mensagem":"y"})",
       "S",
       R"({"status":"OK","message":"x","message":"y"})",
       "",
       {"Integração Concluida"},
       R"({"status":"OK","message":"x","message":"y"})",
       R"({"status":"OK","message":"x","message":"y"})"},
      // A refusal is one row, logged as a refusal (pending), never as a delivery.
      {"refused by the endpoint",
       200,
       R"({"status":"ERRO","message":"Produto inválido"})",
       "N",
       "",
       "Produto inválido",
       {"Integração Recusada"},
       R"({"status":"ERRO","message":"Produto inválido"})",
       "Produto inválido"},
      {"no status member",
       200,
       R"({"message":"sem situação"})",
       "N",
       "",
       kForaDoPadrao,
       {"Integração Pendente (Cliente)"},
       R"({"message":"sem situação"})",
       kForaDoPadrao},
      {"status only as a word",
       200,
       R"({"status":"OK","texto":"message"})",
       "N",
       "OK",
       "",
       {"Integração Concluida"},
       R"({"status":"OK","texto":"message"})",
       R"({"status":"OK","texto":"message"})"},
      {"not JSON",
       200,
       "status message",
       "N",
       "",
       kForaDoPadrao,
       {"Integração Pendente (Cliente)"},
       "status message",
       kForaDoPadrao},
      {"403 without body",
       403,
       "  ",
       "N",
       R"({"errorCode":"404","status":"Erro","message":"403 : Permissão negada"})",
       "",
       {"Integração Pendente (Cliente)"},
       R"({"errorCode":"404","status":"Erro","message":"403 : Permissão negada"})",
       R"({"errorCode":"404","status":"Erro","message":"403 : Permissão negada"})"},
      {"500 with body",
       500,
       R"({"erro":"banco fora"})",
       "N",
       R"({"erro":"banco fora"})",
       "",
       {"Integração Pendente (Servidor)"},
       R"({"erro":"banco fora"})",
       R"({"erro":"banco fora"})"},
      {"415 is unknown", 415, "x", "N", "x", "", {"ERRO DESCONHECIDO"}, "x", "x"},
  };
  TConexao c;
  int key = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    size_t before = Log().size();
    endpoint.Enqueue({k.httpStatus, k.body, 0});
    int status = -1;
    std::string chave = std::to_string(++key);  // a key of its own: no pending rows to resolve
    if (k.result.empty()) {
      try {
        Envia(c, status, k.flag, chave);
        ADD_FAILURE() << "no error";
      } catch (const forms::Exception& e) {
        EXPECT_EQ(e.Message(), k.error);
      }
    } else {
      EXPECT_EQ(Envia(c, status, k.flag, chave), k.result);
    }
    EXPECT_EQ(status, k.httpStatus);
    auto log = Log();
    ASSERT_EQ(log.size() - before, k.situacoes.size());
    for (size_t i = 0; i < k.situacoes.size(); ++i) EXPECT_EQ(log[before + i].situacao, k.situacoes[i]);
    EXPECT_EQ(log.back().retorno, k.retorno);
    EXPECT_EQ(log.back().mensagem, k.mensagem);
    EXPECT_EQ(log.back().chave, chave);
  }
}

TEST_F(ConexaoTest, RefusedConnectionIsLoggedAsServerOffline) {
  sim::WebhookEndpoint closed;
  int port = closed.Start();
  closed.Stop();
  ApontaPara("http://127.0.0.1:" + std::to_string(port));
  TConexao c;
  int status = -7;
  try {
    Envia(c, status);
    FAIL();
  } catch (const forms::Exception& e) {
    EXPECT_EQ(e.Message().substr(0, 20), "Socket Error # 10061");
    EXPECT_EQ(e.Message().find(kSenhaEndpoint), std::string::npos);
  }
  EXPECT_EQ(status, -7);
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].situacao, "Conexão Recusada (Servidor não está online)");
  EXPECT_EQ(log[0].resolve, 1);
  EXPECT_NE(log[0].retorno.find(R"({"errorCode":"404","status":"Erro","message":"Socket Error # 10061)"),
            std::string::npos);
  EXPECT_EQ(log[0].mensagem, log[0].retorno);
  EXPECT_EQ(Recurso("ultima_mensagem"), "Não Houve Integração");
}

TEST_F(ConexaoTest, PendingRowsStayUntilASuccessResolvesThem) {
  TConexao c;
  int status = 0;
  endpoint.Enqueue({500, "{}", 0});
  Envia(c, status, "N", "9");
  EXPECT_EQ(Recurso("ultima_mensagem"), "Integração com pendências");
  shared->Execute("update veska_mat.integracao_recurso set ultima_mensagem = 'marca'");
  endpoint.Enqueue({503, "{}", 0});
  Envia(c, status, "N", "9");
  EXPECT_EQ(Recurso("ultima_mensagem"), "marca");  // the second failure left it alone
  Envia(c, status, "N", "outra chave");            // another key's success resolves nothing of key 9
  auto log = Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].resolve, 1);
  EXPECT_TRUE(log[0].idResolve.IsNull());
  EXPECT_EQ(log[1].resolve, 1);

  // Another operation on the same key is another identifier: it resolves nothing either.
  Envia(c, status, "N", "9", "I", "D");
  EXPECT_EQ(Log()[0].resolve, 1);

  EXPECT_EQ(Envia(c, status, "N", "9"), "OK");
  log = Log();
  ASSERT_EQ(log.size(), 5u);
  for (int i : {0, 1}) {
    EXPECT_EQ(log[i].resolve, 0);
    EXPECT_EQ(log[i].idResolve.AsInteger(), log[4].id);
  }
  EXPECT_EQ(log[4].resolve, 0);
  EXPECT_TRUE(log[4].idResolve.IsNull());
}

// A refusal leaves the older pending rows of its key pending: only a delivery resolves them.
TEST_F(ConexaoTest, ARefusalResolvesNoPendingRow) {
  TConexao c;
  int status = 0;
  endpoint.Enqueue({500, "{}", 0});
  Envia(c, status, "N", "9");
  endpoint.Enqueue({200, R"({"status":"ERRO","message":"recusado"})", 0});
  EXPECT_THROW(Envia(c, status, "N", "9"), forms::Exception);
  auto log = Log();
  ASSERT_EQ(log.size(), 2u);
  for (const LogRow& r : log) EXPECT_EQ(r.resolve, 1);
  EXPECT_TRUE(log[0].idResolve.IsNull());
  EXPECT_EQ(log[1].situacao, "Integração Recusada");
}

// The call is on record before it is made; a log write that fails is the call's failure.
TEST_F(ConexaoTest, LogWritesThatFailAreReported) {
  struct Caso {
    const char* gatilho;
    size_t pedidos;
    size_t linhas;
  } casos[] = {
      {"BEFORE INSERT", 0, 0},  // the call cannot be recorded: nothing is sent
      {"BEFORE UPDATE", 1, 1},  // its outcome cannot: the row stays as a call in progress
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.gatilho);
    shared->Execute("delete from veska_mat.integracao_log");
    endpoint.ClearRequests();
    shared->ExecuteRaw(std::string("CREATE TRIGGER falha_log ") + k.gatilho +
                       " ON \"VESKA_MAT.INTEGRACAO_LOG\" BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    {
      TConexao c;
      int status = 0;
      try {
        Envia(c, status);
        ADD_FAILURE() << "no error";
      } catch (const forms::Exception& e) {
        EXPECT_EQ(e.Message().rfind("Falha ao gravar o log de integração: ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find("disco cheio"), std::string::npos) << e.Message();
      }
    }
    shared->ExecuteRaw("DROP TRIGGER falha_log");
    EXPECT_EQ(endpoint.Requests().size(), k.pedidos);
    auto log = Log();
    ASSERT_EQ(log.size(), k.linhas);
    if (!log.empty()) {
      EXPECT_EQ(log[0].situacao, "Integração em Andamento");
      EXPECT_EQ(log[0].resolve, 1);
      EXPECT_EQ(log[0].envio, Documento().ToString());
    }
  }
}

// The endpoint's password comes from its owner-only setting file, never from the database file:
// one that an earlier version stored in the database moves to the setting file when the client
// opens its session, and still authenticates.
TEST_F(ConexaoTest, TheEndpointPasswordComesFromItsSettingFile) {
  struct Caso {
    const char* nome;
    std::string linhas;  // empty: no file
    mode_t modo;
    bool autorizado;
    std::string erro;
  };
  const Caso casos[] = {
      {"in the file", std::string("KOLBRITEWEBHOOKS=") + kSenhaEndpoint + "\r\n", 0600, true, ""},
      {"only in the database", "", 0600, true, ""},
      {"file others can read", std::string("KOLBRITEWEBHOOKS=") + kSenhaEndpoint + "\n", 0644, false,
       "não pode ser legível por outros usuários"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    endpoint.ClearRequests();
    const std::string arquivo = dir.filePath("endpoint-passwords").toStdString();
    std::remove(arquivo.c_str());
    if (!k.linhas.empty()) SenhasDosEndpoints(k.linhas, k.modo);
    shared->Execute("update veska_mat.integracao_api set senha = :s", {{"s", kSenhaEndpoint}});
    TConexao c;
    int status = 0;
    try {
      Envia(c, status);
    } catch (const forms::Exception& e) {
      EXPECT_FALSE(k.erro.empty()) << e.Message();
      EXPECT_NE(e.Message().find(k.erro), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().find(kSenhaEndpoint), std::string::npos);
    }
    const auto pedidos = endpoint.Requests();
    if (!k.erro.empty()) {
      EXPECT_TRUE(pedidos.empty());
      continue;
    }
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].authorized, k.autorizado);
    auto st = shared->Prepare("select count(*) from veska_mat.integracao_api where senha is not null");
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->Column(0).AsInteger(), 0) << "the database keeps no password";
    if (k.linhas.empty()) {
      std::ifstream f(arquivo);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()),
                std::string("KOLBRITEWEBHOOKS=") + kSenhaEndpoint + "\n");
    }
  }
}

TEST_F(ConexaoTest, TimeOutFailsTheCall) {
  TConexao c;
  EXPECT_EQ(c.idHTTP.TimeoutMs(), 30000);
  c.idHTTP.SetTimeoutMs(200);
  // The reply would come, but long after the limit: only the time-out can end the call.
  endpoint.Enqueue({200, R"({"status":"OK","message":"tarde"})", 60000});
  int status = 0;
  EXPECT_THROW(Envia(c, status), forms::Exception);
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].situacao, "Integração Pendente (Cliente)");  // logged as 404
}

TEST_F(ConexaoTest, UnknownEndpointOrResourceIsNeitherSentNorLogged) {
  TConexao c;
  int status = -3;
  EXPECT_EQ(c.RequestJson("OutroEndpoint", "I", "RecebimentoProdutos", "1", Documento(), status, "I", "N"),
            R"({"errorCode":"404","status":"Erro","message":"URL API não informado."})");
  shared->Execute("update veska_mat.integracao_api set url = null");
  EXPECT_EQ(Envia(c, status), R"({"errorCode":"404","status":"Erro","message":"URL API não informado."})");
  EXPECT_EQ(status, -3);
  EXPECT_TRUE(endpoint.Requests().empty());

  // A service with no resource row is sent but never logged.
  ApontaPara(endpoint.BaseUrl());
  EXPECT_EQ(c.RequestJson("KolbriteWebhooks", "I", "OutroServico", "1", Documento(), status, "I", "N"), "OK");
  ASSERT_EQ(endpoint.Requests().size(), 1u);
  EXPECT_EQ(endpoint.Requests()[0].path, "/OutroServico");
  EXPECT_TRUE(Log().empty());
}

TEST_F(ConexaoTest, LookupsOnTheSharedSession) {
  TConexao c;
  EXPECT_TRUE(c.RecursoHabilitado("KolbriteWebhooks", "recebimentoprodutos"));
  EXPECT_FALSE(c.RecursoHabilitado("webhooks", "RecebimentoProdutos"));  // the whole name, not a part
  EXPECT_FALSE(c.RecursoHabilitado("KolbriteWebhooks", "Outro"));
  shared->Execute("update veska_mat.integracao_recurso set stored_procedure = 'v1/recebimentos'");
  EXPECT_EQ(c.RetornaNomeServico("KolbriteWebhooks", "RecebimentoProdutos"), "v1/recebimentos");
  EXPECT_EQ(c.RetornaNomeRecurso("KolbriteWebhooks", "V1/RECEBIMENTOS"), "RecebimentoProdutos");
  EXPECT_EQ(c.RetornaNomeRecurso("KolbriteWebhooks", "outro"), "outro");
  shared->Execute("update veska_mat.integracao_recurso set stored_procedure = null");
  EXPECT_EQ(c.RetornaNomeServico("KolbriteWebhooks", "RecebimentoProdutos"), "RecebimentoProdutos");
  shared->Execute("update veska_mat.integracao_api set url = null");
  EXPECT_FALSE(c.RecursoHabilitado("KolbriteWebhooks", "RecebimentoProdutos"));

  double a = c.ProximoSequencialLog("veska_mat.sq_integracao_log");
  EXPECT_EQ(c.ProximoSequencialLog(" veska_mat.sq_integracao_log "), a + 1);
  try {
    c.ProximoSequencialLog(" veska_mat.sq_nada ");
    FAIL();
  } catch (const forms::Exception& e) {
    EXPECT_EQ(e.Message(), "Sequence veska_mat.sq_nada não existe!");
  }
}

TEST(ConexaoOperations, OperationWordsAndTheErrorDocument) {
  struct Case {
    std::string letter, operacao;
    TTipoOperacao tipo;
  } cases[] = {{"I", "insert", TTipoOperacao::Insert},      {"D", "delete", TTipoOperacao::Delete},
               {"U", "update", TTipoOperacao::Update},      {"G", "update", TTipoOperacao::Query},
               {"X", "update", TTipoOperacao::Patch},       {"", "update", TTipoOperacao::Patch},
               {"Delete", "delete", TTipoOperacao::Delete}, {"i", "update", TTipoOperacao::Patch}};
  for (const auto& k : cases) {
    EXPECT_EQ(TConexao::RetornaOperacao(k.letter), k.operacao) << k.letter;
    EXPECT_EQ(TConexao::RetornaTipoOperacao(k.letter), k.tipo) << k.letter;
  }
  EXPECT_EQ(TConexao::RetornaJsonErro("a \"b\"").ToString(),
            R"({"errorCode":"404","status":"Erro","message":"a \"b\""})");
}

TEST_F(ConexaoTest, OwnSessionEnablesTheRoleOnly) {
  TConexao c;
  db::Session& own = c.Conexao.GetSession();
  EXPECT_NE(&own, shared.get());
  EXPECT_EQ(own.Path(), path);
  EXPECT_EQ(erp::EnabledRole(own), "VESKA_USER");
  EXPECT_TRUE(own.State("VESKA.PKG_VESKA.EMPRESA").IsNull());  // no company call

  // A wrong role password fails the creation without showing it.
  const std::string roleFile = dir.filePath("wrong-role").toStdString();
  std::ofstream(roleFile) << "senha-errada-do-papel\n";
  chmod(roleFile.c_str(), 0600);
  setenv("KOLBRITE_ROLE_PASSWORD_FILE", roleFile.c_str(), 1);
  try {
    TConexao wrong;
    FAIL();
  } catch (const forms::Exception& e) {
    EXPECT_EQ(e.Message().find("senha-errada-do-papel"), std::string::npos) << e.Message();
  }
}

TEST_F(ConexaoTest, LogRowsDoNotDependOnTheSharedTransaction) {
  TConexao c;
  c.SetLockWaitMs(200);
  int status = 0;
  // While the shared session holds a write transaction the log cannot be written: the call
  // fails after the bounded wait with the database's error, and nothing is half written.
  shared->StartTransaction();
  shared->Execute("update veska_mat.integracao_recurso set frequencia = 5");
  try {
    Envia(c, status);
    FAIL();
  } catch (const forms::Exception& e) {
    EXPECT_NE(e.Message().find("ORA-00054"), std::string::npos) << e.Message();
  }
  shared->Rollback();
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(Recurso("ultima_mensagem"), "inicial");

  // Without one, the row goes in at once and outlives whatever the shared session undoes.
  EXPECT_EQ(Envia(c, status), "OK");
  auto fresh = erp::OpenSession(path, "OPERADOR");
  auto st = fresh->Prepare("select count(*) from veska_mat.integracao_log");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsInteger(), 1);
  shared->StartTransaction();
  shared->Execute("delete from veska_mat.integracao_log");
  shared->Rollback();
  EXPECT_EQ(Log().size(), 1u);
}

class ConexaoHttpsTest : public ConexaoTest {
 protected:
  void SetUp() override {
    ConexaoTest::SetUp();
    cert = sim::MakeTestCertificate(dir.path().toStdString());
    tls = std::make_unique<sim::WebhookEndpoint>(sim::WebhookEndpoint::Options{
        "127.0.0.1", 0, "kolbrite", kSenhaEndpoint, cert.certFile, cert.keyFile});
    tls->Start();
    ApontaPara(tls->BaseUrl() + "/");
  }
  void TearDown() override {
    tls->Stop();
    ConexaoTest::TearDown();
  }
  sim::TestCertificate cert;
  std::unique_ptr<sim::WebhookEndpoint> tls;
};

TEST_F(ConexaoHttpsTest, TrustedCertificateIsAcceptedOtherwiseRefused) {
  QFile pem(QString::fromStdString(cert.certFile));
  ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
  int status = 0;
  {
    TConexao c;
    c.idHTTP.AddTrustedCaCertificates(pem.readAll().toStdString());
    EXPECT_EQ(Envia(c, status), "OK");
    ASSERT_EQ(tls->Requests().size(), 1u);
    EXPECT_TRUE(tls->Requests()[0].authorized);
  }
  {
    TConexao c;
    try {
      Envia(c, status);
      FAIL();
    } catch (const forms::Exception& e) {
      EXPECT_NE(e.Message().find("TLS"), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(tls->Requests().size(), 1u);
  auto log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].situacao, "Integração Concluida");
  EXPECT_EQ(log[1].situacao, "Integração Pendente (Cliente)");
  for (const auto& r : log) {
    EXPECT_EQ(r.retorno.find(kSenhaEndpoint), std::string::npos);
    EXPECT_EQ(r.mensagem.find(kSenhaEndpoint), std::string::npos);
    EXPECT_EQ(r.envio.find(kSenhaEndpoint), std::string::npos);
  }
}

}  // namespace

namespace {

TEST(ConexaoDemo, DemoDatabaseHasTheWebhookEndpoint) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("demo.db").toStdString();
  unsetenv("KOLBRITE_DEMO_WEBHOOK_PASSWORD");
  erp::DemoDatabase::Create(path, {"papel-demo", "usuario-demo"});
  auto s = erp::OpenSession(path, "VESKA");
  auto st = s->Prepare(
      "select a.url, a.usuario, r.stored_procedure from veska_mat.integracao_api a, "
      "veska_mat.integracao_recurso r "
      "where r.id_integracao_api = a.id_integracao_api and upper(a.nome) = 'KOLBRITEWEBHOOKS' "
      "and r.nome_recurso = 'RecebimentoProdutos'");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsString(), "http://127.0.0.1:18765/");
  EXPECT_TRUE(st->Column(1).IsNull());  // no credentials unless the demo sets a password
  EXPECT_EQ(st->Column(2).AsString(), "RecebimentoProdutos");
}

}  // namespace

namespace {

// How a notification reads each answer: accepted only for a 2xx with "status" "OK"; refused for
// an answer that says the request was not taken and for a request that never left or never
// reached the endpoint; without an answer when the endpoint may have taken it (a time-out, a
// reply cut short or unreadable without a declared length, a 500, a gateway's 502 or 504).
// Nothing is logged by Envia.
TEST_F(ConexaoTest, EachAnswerReadAsAcceptedRefusedOrUnanswered) {
  using D = TConexao::TDesfecho;
  using Cut = sim::ScriptedReply::Cut;
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    D desfecho;
    std::string motivo;  // empty: not looked at beyond its start
    std::string situacao;
    std::string comeco = "";  // what the reason begins with, when it holds a text of the transport ("*": any)
  };
  const std::string semConfirmacao = "O ERP externo não confirmou o recebimento: ";
  const Caso casos[] = {
      {"accepted", [this] { endpoint.Enqueue(sim::ScriptedReply::Accept()); }, D::Aceita, "",
       "Integração Concluida"},
      {"accepted, mensagem",
       [this] {
         endpoint.Enqueue({201, R"({"status":"OK","mensagem":"ok"})", 0});
       },
       D::Aceita, "", "Integração Concluida"},
      {"refused", [this] { endpoint.Enqueue(sim::ScriptedReply::Refuse("ja faturado")); }, D::Recusada,
       "ja faturado", "Integração Recusada"},
      {"503", [this] { endpoint.Enqueue(sim::ScriptedReply::Unavailable()); }, D::Recusada,
       R"({"status":"Erro","message":"Serviço indisponível"})", "Integração Pendente (Servidor)"},
      {"503 without a body",
       [this] {
         endpoint.Enqueue({503, "", 0});
       },
       D::Recusada, "HTTP/1.1 503 Service Unavailable (resposta sem texto).",
       "Integração Pendente (Servidor)"},
      {"404 without a body",
       [this] {
         endpoint.Enqueue({404, "", 0});
       },
       D::Recusada, "HTTP/1.1 404 Not Found (resposta sem texto).", "Integração Pendente (Cliente)"},
      {"out of pattern",
       [this] {
         endpoint.Enqueue({200, R"({"ok":true})", 0});
       },
       D::Recusada, kForaDoPadrao, "Integração Pendente (Cliente)"},
      {"gateway timed out", [this] { endpoint.Enqueue(sim::ScriptedReply::Gateway(504)); }, D::SemResposta,
       semConfirmacao + "HTTP/1.1 504 Gateway Timeout.", "Integração sem Resposta"},
      {"bad gateway", [this] { endpoint.Enqueue(sim::ScriptedReply::Gateway(502)); }, D::SemResposta,
       semConfirmacao + "HTTP/1.1 502 Bad Gateway.", "Integração sem Resposta"},
      {"500",
       [this] {
         endpoint.Enqueue({500, R"({"erro":"interno"})", 0});
       },
       D::SemResposta, semConfirmacao + "HTTP/1.1 500 Internal Server Error.", "Integração sem Resposta"},
      {"cut inside a body of declared length",
       [this] { endpoint.Enqueue(sim::ScriptedReply::CutAfter(20, Cut::Length)); }, D::SemResposta, "",
       "Integração sem Resposta", "Resposta HTTP 200 incompleta"},
      // The transport sees this cut or reads the chunks so far as the whole body (its wait for
      // the last chunk races the connection's close): either way the answer is not read.
      {"cut inside its chunks", [this] { endpoint.Enqueue(sim::ScriptedReply::CutAfter(20, Cut::Chunked)); },
       D::SemResposta, "", "Integração sem Resposta", "*"},
      {"cut without a declared length",
       [this] { endpoint.Enqueue(sim::ScriptedReply::CutAfter(20, Cut::Close)); }, D::SemResposta,
       "A resposta do ERP externo (HTTP 200, sem tamanho declarado) não pôde ser lida: pode ter sido "
       "interrompida.",
       "Integração sem Resposta"},
      {"no answer", [this] { endpoint.Enqueue(sim::ScriptedReply::Hang()); }, D::SemResposta,
       "A tentativa de conexão expirou (Socket Error # 10060).", "Integração sem Resposta"},
      // Credentials over plain HTTP to another machine: refused by the station before sending.
      {"refused by the station's own client",
       [this] {
         shared->Execute(
             "update veska_mat.integracao_api set url = 'http://kolbrite:senha-na-url@endpoint.invalid/'");
       },
       D::Recusada,
       "A configuração do endpoint não permite este envio: A autenticação básica só é enviada por HTTPS "
       "(ou a esta máquina): http://endpoint.invalid/RecebimentoProdutos",
       "Integração Pendente (Cliente)"},
      // Last: the endpoint is gone.
      {"refused connection",
       [this] {
         shared->Execute("update veska_mat.integracao_api set url = :url", {{"url", endpoint.BaseUrl()}});
         endpoint.Stop();
       },
       D::Recusada, "Conexão é vigorosamente rejeitada (Socket Error # 10061).",
       "Conexão Recusada (Servidor não está online)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.prepara();
    TConexao conexao;
    conexao.idHTTP.SetTimeoutMs(1500);
    const TConexao::TLeitura l =
        TConexao::LeResposta(conexao.Envia("KolbriteWebhooks", "I", "RecebimentoProdutos", "{}"));
    EXPECT_EQ(l.desfecho, c.desfecho);
    if (c.comeco.empty()) {
      EXPECT_EQ(l.motivo, c.motivo);
    } else if (c.comeco != "*") {
      EXPECT_EQ(l.motivo.rfind(c.comeco, 0), 0u) << l.motivo;
    }
    EXPECT_EQ(l.motivo.find("senha-na-url"), std::string::npos);
    EXPECT_EQ(l.situacao.situacao, c.situacao);
    EXPECT_EQ(l.situacao.pendente, c.desfecho == D::Aceita ? 0 : 1);
    endpoint.Release(sim::ScriptedReply::Accept());
  }
  EXPECT_TRUE(Log().empty());
}

// A call recorded through the shared session joins the caller's unit (its rollback takes the
// row back); its outcome is written only while the row reads as this station left it.
TEST_F(ConexaoTest, ACallRecordedInTheCallersUnitAndItsGuardedOutcome) {
  TConexao conexao;
  TConexao::TRegistro registro;
  registro.timestamp = "16/12/2026 10:00:00";
  registro.mensagem = "Aguardando";
  registro.retorno = R"({"anterior":{}})";
  shared->StartTransaction();
  conexao.RegistraChamadaCompartilhada("RecebimentoProdutos", TTipoOperacao::Insert, "KolbriteWebhooks", "{}",
                                       "42", registro);
  shared->Rollback();
  EXPECT_TRUE(Log().empty());

  TConexao::TChamada chamada = conexao.RegistraChamadaCompartilhada(
      "RecebimentoProdutos", TTipoOperacao::Insert, "KolbriteWebhooks", "{}", "42", registro);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].situacao, "Integração em Andamento");
  EXPECT_EQ(Log()[0].retorno, R"({"anterior":{}})");
  EXPECT_EQ(Log()[0].mensagem, "Aguardando");
  // Another station took the call over (it resent it): this station's outcome is not written.
  TConexao::TChamada outra = chamada;
  outra.timestamp = "16/12/2026 10:05:00";
  EXPECT_FALSE(conexao.RegistraResultadoCompartilhado(outra, TConexao::SituacaoPorStatus(200), "", "{}"));
  EXPECT_EQ(Log()[0].situacao, "Integração em Andamento");
  EXPECT_EQ(Recurso("ultima_mensagem"), "inicial");
  EXPECT_TRUE(conexao.RegistraResultadoCompartilhado(chamada, TConexao::SituacaoPorStatus(200), "",
                                                     R"({"status":"OK"})"));
  EXPECT_EQ(Log()[0].situacao, "Integração Concluida");
  EXPECT_EQ(Log()[0].resolve, 0);
  EXPECT_EQ(Recurso("ultima_mensagem"), "Integração OK");
  // Once written, the call is no longer pending: a second outcome is not written either.
  EXPECT_FALSE(conexao.RegistraResultadoCompartilhado(chamada, TConexao::SituacaoRecusada(), "x", "{}"));
}

}  // namespace
