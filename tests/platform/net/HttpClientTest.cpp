#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>
#include <thread>

#include "net/HttpClient.h"
#include "pix-psp/TestPki.h"
#include "support/LateClient.h"
#include "support/MutualTlsPeer.h"
#include "support/TestPaths.h"
#include "webhook-endpoint/WebhookEndpoint.h"

namespace {

using net::HttpClient;
using net::HttpRequest;

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { endpoint.Start(); }

  HttpRequest Post(const std::string& path, const std::string& body) {
    HttpRequest r;
    r.method = "POST";
    r.url = endpoint.BaseUrl() + path;
    r.body = body;
    r.basicAuth = true;
    r.user = "kolbrite";
    r.password = "s3cr3t:x";
    r.headers = {
        {"Content-Type", "application/json"}, {"Content-Encoding", "UTF-8"}, {"User-Agent", "test agent"}};
    return r;
  }

  sim::WebhookEndpoint endpoint{{"127.0.0.1", 0, "kolbrite", "s3cr3t:x", "", ""}};
  HttpClient client;
};

// A port nobody listens on.
int ClosedPort() {
  sim::WebhookEndpoint e;
  int port = e.Start();
  e.Stop();
  return port;
}

TEST_F(HttpClientTest, SendsMethodBodyHeadersAndAuthenticationOnTheFirstRequest) {
  for (const char* method : {"POST", "PUT", "DELETE"}) {
    endpoint.ClearRequests();
    HttpRequest r = Post("/RecebimentoProdutos?x=1", R"({"documento":"ação"})");
    r.method = method;
    net::HttpResponse res = client.Send(r);
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, R"({"status":"OK","message":"Recebido"})");
    EXPECT_EQ(res.Header("content-type"), "application/json");
    auto reqs = endpoint.Requests();
    ASSERT_EQ(reqs.size(), 1u) << method;  // no unauthenticated first try
    EXPECT_EQ(reqs[0].method, method);
    EXPECT_EQ(reqs[0].path, "/RecebimentoProdutos?x=1");
    EXPECT_EQ(reqs[0].body, R"({"documento":"ação"})");
    EXPECT_TRUE(reqs[0].authorized);
    EXPECT_EQ(reqs[0].user, "kolbrite");
    EXPECT_EQ(reqs[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(reqs[0].Header("Content-Encoding"), "UTF-8");
    EXPECT_EQ(reqs[0].Header("User-Agent"), "test agent");
    EXPECT_EQ(reqs[0].Header("Authorization"), "Basic ***");
  }
}

TEST_F(HttpClientTest, HttpErrorsCarryStatusAndBody) {
  struct Case {
    int status;
    std::string body;
  } cases[] = {{403, ""}, {500, R"({"erro":"interno"})"}, {404, "not here"}, {302, ""}};
  for (const auto& c : cases) {
    endpoint.Enqueue({c.status, c.body, 0});
    try {
      client.Send(Post("/x", "{}"));
      ADD_FAILURE() << c.status;
    } catch (const net::EHttpError& e) {
      EXPECT_EQ(e.Status(), c.status);
      EXPECT_EQ(e.Body(), c.body);
    }
  }
}

TEST_F(HttpClientTest, WrongPasswordIsRefusedWithoutLeakingIt) {
  HttpRequest r = Post("/x", "{}");
  r.password = "wrong-secret";
  try {
    client.Send(r);
    FAIL();
  } catch (const net::EHttpError& e) {
    EXPECT_EQ(e.Status(), 401);
    EXPECT_EQ(std::string(e.what()).find("wrong-secret"), std::string::npos);
  }
  ASSERT_EQ(endpoint.Requests().size(), 1u);
  EXPECT_FALSE(endpoint.Requests()[0].authorized);
  EXPECT_EQ(endpoint.Requests()[0].ToJsonLine().find("wrong-secret"), std::string::npos);
}

TEST_F(HttpClientTest, RefusedConnectionCarriesTheSocketErrorNumber) {
  HttpRequest r = Post("/x", "{}");
  r.url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
  try {
    client.Send(r);
    FAIL();
  } catch (const net::ENetworkError& e) {
    EXPECT_EQ(e.Code(), 10061);
    std::string text = e.Message();
    EXPECT_EQ(text.substr(0, 20), "Socket Error # 10061");
    EXPECT_EQ(text.substr(15, 5), "10061");  // positions 16 to 20
    EXPECT_GT(text.size(), 22u);             // followed by the reason
  }
}

TEST_F(HttpClientTest, TimeOutEndsTheCall) {
  EXPECT_EQ(client.TimeoutMs(), 30000);
  client.SetTimeoutMs(300);
  // The reply would come, but long after the limit: only the time-out can end the call.
  endpoint.Enqueue({200, "{}", 60000});
  try {
    client.Send(Post("/slow", "{}"));
    FAIL();
  } catch (const net::ENetworkError& e) {
    EXPECT_EQ(e.Code(), 10060);
    EXPECT_EQ(e.Message().substr(0, 20), "Socket Error # 10060");
  }
  // A late reply still fits within a longer limit (one a loaded machine meets).
  client.SetTimeoutMs(120000);
  endpoint.Enqueue({201, "late", 200});
  EXPECT_EQ(client.Send(Post("/slow", "{}")).body, "late");
}

// A reply whose status line came but whose body did not arrive whole is no reply: the server may
// have taken the request. Cut inside a body of declared length or inside its chunks (the last
// chunk never came), the exchange fails as a cut reply; a body without a length ends where the
// connection closes, so it reads whole, and its headers say that nothing declared its end.
TEST_F(HttpClientTest, AReplyCutShortIsNoReply) {
  enum Fim { Falha, Corpo };
  const struct {
    sim::ScriptedReply::Cut corte;
    Fim fim;
  } casos[] = {{sim::ScriptedReply::Cut::Length, Falha},
               {sim::ScriptedReply::Cut::Chunked, Falha},
               {sim::ScriptedReply::Cut::Close, Corpo}};
  // Uncompressed, as the notification asks for its replies; a compressed body cut short fails too.
  for (const auto& [c, identidade] :
       {std::pair{casos[0], true}, {casos[1], true}, {casos[2], true}, {casos[0], false}}) {
    SCOPED_TRACE(static_cast<int>(c.corte));
    SCOPED_TRACE(identidade ? "uncompressed" : "compression allowed");
    endpoint.Enqueue(sim::ScriptedReply::CutAfter(20, c.corte));
    HttpRequest q = Post("/x", "{}");
    if (identidade) q.headers.push_back({"Accept-Encoding", "identity"});
    try {
      const net::HttpResponse r = client.Exchange(q);
      EXPECT_NE(c.fim, Falha) << r.status << " " << r.body;
      EXPECT_EQ(r.status, 200);
      EXPECT_EQ(r.body, sim::WebhookEndpoint::DefaultReply().body.substr(0, 20));
      EXPECT_EQ(r.Header("Content-Length"), "");
    } catch (const net::ENetworkError& e) {
      EXPECT_NE(c.fim, Corpo) << e.Message();
      EXPECT_EQ(e.Failure(), net::NetworkFailure::ReplyCut) << e.Message();
      EXPECT_EQ(e.Message().rfind("Resposta HTTP 200 incompleta", 0), 0u) << e.Message();
    }
  }
  // The next call on the same client is whole again.
  EXPECT_EQ(client.Send(Post("/x", "{}")).body, sim::WebhookEndpoint::DefaultReply().body);
}

// A service that takes the request and then ends the connection without a reply (closed without
// a byte, reset, or answered only after the client gave up) has the request once: the client
// never sends it again by itself, on a first call or on a later one of the same client, and says
// that no reply came without claiming that nothing was sent.
TEST_F(HttpClientTest, ARequestWhoseConnectionEndsWithoutAReplyIsSentOnce) {
  const struct {
    const char* nome;
    sim::ScriptedReply::Ending fim;
  } casos[] = {{"closed", sim::ScriptedReply::Ending::Close},
               {"reset", sim::ScriptedReply::Ending::Reset},
               {"answered after the time-out", sim::ScriptedReply::Ending::Late}};
  for (const auto& c : casos) {
    for (const bool primeira : {true, false}) {
      SCOPED_TRACE(std::string(c.nome) + (primeira ? ", first call" : ", after a call that went through"));
      HttpClient cliente;
      cliente.SetTimeoutMs(c.fim == sim::ScriptedReply::Ending::Late ? 500 : 60000);
      if (!primeira) {
        ASSERT_EQ(cliente.Send(Post("/antes", "{}")).status, 200);
      }
      endpoint.ClearRequests();
      endpoint.Enqueue(sim::ScriptedReply::Ends(c.fim));
      // The next request, had one come, would be answered: only the client could send it.
      try {
        cliente.Send(Post("/RecebimentoProdutos", R"({"id_integracao":1})"));
        ADD_FAILURE() << "a reply";
      } catch (const net::ENetworkError& e) {
        EXPECT_EQ(e.Failure(), net::NetworkFailure::Connection) << e.Message();
        EXPECT_NE(e.Code(), 10061) << e.Message();
        EXPECT_EQ(e.Code(), c.fim == sim::ScriptedReply::Ending::Late ? 10060 : 0) << e.Message();
      }
      const auto pedidos = endpoint.Requests();
      ASSERT_EQ(pedidos.size(), 1u);
      EXPECT_TRUE(pedidos[0].taken);
      EXPECT_EQ(pedidos[0].body, R"({"id_integracao":1})");
      // The client goes on with the next call.
      EXPECT_EQ(cliente.Send(Post("/depois", "{}")).status, 200);
      EXPECT_EQ(endpoint.Requests().size(), 2u);
    }
  }
}

// Through an HTTP proxy the request goes to the proxy, once, with the proxy's credentials; the
// server's own credentials travel only where they may.
TEST_F(HttpClientTest, ARequestThroughAProxyGoesToTheProxyWithItsCredentials) {
  HttpRequest r = Post("/x", "{}");
  r.basicAuth = false;
  r.url = "http://destino.example:8080/v1/recebimentos";
  r.proxy = {"127.0.0.1", endpoint.Port(), "proxyuser", "proxy-senha"};
  // The endpoint plays the proxy and answers the forwarded request.
  EXPECT_THROW(client.Send(r), net::EHttpError);  // its credentials check refuses the request
  const auto pedidos = endpoint.Requests();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].path, "http://destino.example:8080/v1/recebimentos");
  EXPECT_EQ(pedidos[0].Header("Proxy-Authorization"), "Basic cHJveHl1c2VyOnByb3h5LXNlbmhh");
  EXPECT_EQ(pedidos[0].Header("Authorization"), "");
}

TEST_F(HttpClientTest, NoMessageCarriesTheUserInformationOfAUrl) {
  const std::pair<const char*, const char*> casos[] = {
      {"http://user:pw@host/x", "http://host/x"},
      {"https://kolbrite:p@ss@api.example:8443/v1?a=b", "https://api.example:8443/v1?a=b"},
      {"falhou em http://u@127.0.0.1/x e em https://a:b@c/d.",
       "falhou em http://127.0.0.1/x e em https://c/d."},
      {"http://host/path@x?mail=a@b", "http://host/path@x?mail=a@b"},
      {"sem url: a@b", "sem url: a@b"},
  };
  for (const auto& [texto, limpo] : casos) EXPECT_EQ(net::WithoutUserInfo(texto), limpo) << texto;
  // Refused before sending (plain HTTP to another machine), and a refused connection: neither
  // message shows the password written in the URL.
  HttpRequest r = Post("/x", "{}");
  r.url = "http://kolbrite:segredo-na-url@endpoint.invalid/x";
  try {
    client.Send(r);
    FAIL();
  } catch (const net::ENetworkError& e) {
    EXPECT_EQ(e.Failure(), net::NetworkFailure::NotSent);
    EXPECT_EQ(e.Message(),
              "A autenticação básica só é enviada por HTTPS (ou a esta máquina): http://endpoint.invalid/x");
  }
  r.url = "http://kolbrite:segredo-na-url@127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
  try {
    client.Send(r);
    FAIL();
  } catch (const net::ENetworkError& e) {
    EXPECT_EQ(e.Code(), 10061);
    EXPECT_EQ(e.Message().find("segredo-na-url"), std::string::npos) << e.Message();
  }
}

TEST_F(HttpClientTest, OtherNetworkErrorsHaveTheirOwnText) {
  HttpRequest r = Post("/x", "{}");
  r.url = "gopher://127.0.0.1/x";  // a scheme nobody speaks
  try {
    client.Send(r);
    FAIL();
  } catch (const net::ENetworkError& e) {
    EXPECT_NE(e.Code(), 10061);
    EXPECT_FALSE(e.Message().empty());
  }
}

TEST_F(HttpClientTest, CredentialsTravelOnlyOverHttpsOrToThisMachine) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://endpoint.example/api", true},  {"HTTPS://endpoint.example/api", true},
      {"http://127.0.0.1:8080/api", true},     {"http://127.10.0.3/api", true},
      {"http://[::1]:8080/api", true},         {"http://LocalHost/api", true},
      {"http://endpoint.example/api", false},  {"http://10.1.2.3/api", false},
      {"http://127.0.0.1.example/api", false}, {"ftp://endpoint.example/api", false},
  };
  for (const auto& c : cases) EXPECT_EQ(net::MayCarryCredentials(c.url), c.allowed) << c.url;

  // Refused before anything is sent: the name is never even looked up.
  HttpRequest r = Post("/x", "{}");
  r.url = "http://endpoint.invalid/x";
  try {
    client.Send(r);
    FAIL();
  } catch (const net::ENetworkError& e) {
    EXPECT_EQ(e.Message(),
              "A autenticação básica só é enviada por HTTPS (ou a esta máquina): http://endpoint.invalid/x");
    EXPECT_EQ(e.Failure(), net::NetworkFailure::NotSent);
    EXPECT_EQ(e.Message().find("s3cr3t"), std::string::npos);
  }
  r.basicAuth = false;
  r.url = endpoint.BaseUrl() + "/x";
  EXPECT_THROW(client.Send(r), net::EHttpError);  // without credentials it is sent (and refused by the peer)
}

TEST_F(HttpClientTest, BlocksInsideARunningEventLoopWithoutServingIt) {
  bool otherTimerRan = false;
  bool ranInsideLoop = false;
  bool timerRanDuringCall = false;
  QEventLoop loop;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] { otherTimerRan = true; });
    endpoint.Enqueue({200, "{}", 100});
    client.Send(Post("/x", "{}"));
    timerRanDuringCall = otherTimerRan;
    ranInsideLoop = true;
    loop.quit();
  });
  loop.exec();
  EXPECT_TRUE(ranInsideLoop);
  EXPECT_FALSE(timerRanDuringCall);
}

TEST_F(HttpClientTest, KeepsCookiesBetweenCalls) {
  httplib::Server server;
  std::string cookieSeen;
  server.Post("/login", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "sessao=abc; Path=/");
    res.set_content("{}", "application/json");
  });
  server.Post("/next", [&](const httplib::Request& req, httplib::Response& res) {
    cookieSeen = req.get_header_value("Cookie");
    res.set_content("{}", "application/json");
  });
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread t([&] { server.listen_after_bind(); });
  HttpRequest r;
  r.method = "POST";
  r.url = "http://127.0.0.1:" + std::to_string(port) + "/login";
  client.Send(r);
  r.url = "http://127.0.0.1:" + std::to_string(port) + "/next";
  client.Send(r);
  server.stop();
  t.join();
  EXPECT_EQ(cookieSeen, "sessao=abc");
}

class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    cert = sim::MakeTestCertificate(dir.path().toStdString());
    endpoint = std::make_unique<sim::WebhookEndpoint>(
        sim::WebhookEndpoint::Options{"127.0.0.1", 0, "", "", cert.certFile, cert.keyFile});
    endpoint->Start();
  }

  std::string CertificatePem() {
    QFile f(QString::fromStdString(cert.certFile));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll().toStdString();
  }

  QTemporaryDir dir;
  sim::TestCertificate cert;
  std::unique_ptr<sim::WebhookEndpoint> endpoint;
};

TEST_F(HttpsTest, TrustedCertificateIsAccepted) {
  HttpClient client;
  client.AddTrustedCaCertificates(CertificatePem());
  HttpRequest r;
  r.method = "POST";
  r.url = endpoint->BaseUrl() + "/RecebimentoProdutos";
  r.body = "{}";
  EXPECT_EQ(r.url.substr(0, 8), "https://");
  EXPECT_EQ(client.Send(r).status, 200);
  ASSERT_EQ(endpoint->Requests().size(), 1u);
  EXPECT_EQ(endpoint->Requests()[0].body, "{}");
}

TEST_F(HttpsTest, UntrustedCertificateIsRefused) {
  HttpClient client;
  HttpRequest r;
  r.method = "POST";
  r.url = endpoint->BaseUrl() + "/RecebimentoProdutos";
  try {
    client.Send(r);
    FAIL();
  } catch (const net::ENetworkError& e) {
    EXPECT_EQ(e.Code(), 0);
    EXPECT_NE(e.Message().find("TLS"), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(endpoint->Requests().empty());
  EXPECT_THROW(client.AddTrustedCaCertificates("no certificate here"), forms::Exception);
}

// With TLS 1.3 a server judges the client's certificate once the client's side of the handshake
// is done: its alert, and the reset that follows when it closes with the client's bytes unread,
// race the client's next steps (the address lookup after the handshake, the request, the read of
// the reply). Whichever comes first, the failure says what is known and never the text of an
// earlier step: a refused certificate when the server's alert came (behind a reset it still
// reads), and when none came, that the client cannot tell a refusal from a connection lost
// otherwise. A server that showed it took the handshake (its session tickets, or with TLS 1.2 its
// Finished after the client's certificate) and then reset the connection lost it otherwise.
TEST(MutualTlsTest, ACertificateRefusalIsToldWhicheverComesFirst) {
  const sim::PixTestPki pki = sim::SharedPixTestPki(std::string(KB_BINARY_DIR) + "/pix-test-pki");
  using Ending = testsupport::MutualTlsPeer::Ending;
  using Step = testsupport::LateClient::Step;
  using net::NetworkFailure;
  const char* const refused = "TLS alert \"unknown CA\"";
  const char* const unknown = "cannot tell";
  const struct {
    const char* name;
    Ending ending;
    std::optional<Step> resetBefore;  // the client's step the reset comes before
    bool tickets;
    bool tls12;
    NetworkFailure failure;
    const char* says;
  } cases[] = {
      {"refused, the server reads on", Ending::RefuseThenReadOn, std::nullopt, true, false,
       NetworkFailure::ClientCertificate, refused},
      {"refused and closed, as it comes", Ending::RefuseThenClose, std::nullopt, true, false,
       NetworkFailure::ClientCertificate, refused},
      {"refused, reset before the lookup", Ending::RefuseThenClose, Step::Lookup, true, false,
       NetworkFailure::ClientCertificate, refused},
      {"refused, reset before the request", Ending::RefuseThenClose, Step::Request, true, false,
       NetworkFailure::ClientCertificate, refused},
      {"refused, reset before the reply is read", Ending::RefuseThenClose, Step::Reply, true, false,
       NetworkFailure::ClientCertificate, refused},
      {"no alert, as it comes", Ending::RefuseWithoutAlert, std::nullopt, true, false,
       NetworkFailure::ClientCertificateOrConnection, unknown},
      {"no alert, reset before the lookup", Ending::RefuseWithoutAlert, Step::Lookup, true, false,
       NetworkFailure::ClientCertificateOrConnection, unknown},
      {"no alert, reset before the request", Ending::RefuseWithoutAlert, Step::Request, true, false,
       NetworkFailure::ClientCertificateOrConnection, unknown},
      {"no alert, reset before the reply is read", Ending::RefuseWithoutAlert, Step::Reply, true, false,
       NetworkFailure::ClientCertificateOrConnection, unknown},
      {"taken with session tickets, then reset", Ending::AcceptThenReset, std::nullopt, true, false,
       NetworkFailure::Connection, "reset"},
      {"taken without session tickets, then reset", Ending::AcceptThenReset, std::nullopt, false, false,
       NetworkFailure::ClientCertificateOrConnection, unknown},
      {"TLS 1.2, refused in the handshake", Ending::RefuseThenClose, std::nullopt, true, true,
       NetworkFailure::ClientCertificate, refused},
      {"TLS 1.2, reset in the handshake without an alert", Ending::RefuseWithoutAlert, std::nullopt, true,
       true, NetworkFailure::ClientCertificateOrConnection, unknown},
      {"TLS 1.2, taken without session tickets, then reset", Ending::AcceptThenReset, std::nullopt, false,
       true, NetworkFailure::Connection, "reset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool signedByTheCa = c.ending == Ending::AcceptThenReset;
    std::optional<testsupport::LateClient> late;
    testsupport::MutualTlsPeer peer({pki.serverCert, pki.serverKey, pki.caCert, c.ending, c.tickets,
                                     [&] {
                                       // The request goes out before the connection ends.
                                       if (c.resetBefore == Step::Reply) {
                                         EXPECT_TRUE(late->WaitForRequest());
                                       }
                                     },
                                     c.tls12});
    peer.Start();
    if (c.resetBefore) late.emplace(peer.Port(), *c.resetBefore);
    HttpClient client;
    client.AddTrustedCaCertificates(sim::ReadTextFile(pki.caCert));
    HttpRequest r;
    r.method = "POST";
    r.url = peer.BaseUrl() + "/as/token.oauth2";
    r.body = "grant_type=client_credentials";
    r.tls.certificate = sim::ReadTextFile(signedByTheCa ? pki.clientCert : pki.otherClientCert);
    r.tls.privateKey = sim::ReadTextFile(signedByTheCa ? pki.clientKey : pki.otherClientKey);
    try {
      const net::HttpResponse res = client.Exchange(r);
      ADD_FAILURE() << "a reply " << res.status;
    } catch (const net::ENetworkError& e) {
      EXPECT_EQ(e.Failure(), c.failure) << e.Message();
      EXPECT_EQ(e.Code(), 0) << e.Message();
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
      EXPECT_EQ(e.Message().find("getpeername"), std::string::npos) << e.Message();
    }
    if (late) {
      EXPECT_TRUE(late->HeldUntilReset());
    }
    EXPECT_EQ(peer.Refused(), signedByTheCa ? 0 : 1);
    EXPECT_EQ(peer.RequestsTaken(), signedByTheCa ? 1 : 0);
  }
}

}  // namespace
