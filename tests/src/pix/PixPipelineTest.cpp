/*
 * Runs a Pix client end to end against a scripted provider simulator over TLS and checks both
 * sides: what the client reports and what the provider received. A typical test builds a Cliente,
 * adjusts c.psp or c.loc, queues a reply with prod().Enqueue, calls CriarLocation and then reads
 * Problema, LocCompleta or prod().Requests(). An unauthenticated client asks for a token before
 * its first endpoint request, so tests that count or index requests either allow for that one or
 * call PrepararHTTP and ClearRequests first. Failures show in two ways, as an exception or as a
 * false result with the details in Problema, and the tests fix which one applies.
 */
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <regex>

#include "PixFixture.h"
#include "pix/BRCode.h"
#include "pix/Decompress.h"
#include "support/LateClient.h"
#include "support/MutualTlsPeer.h"

namespace pixtest {
namespace {

// A file that cannot be opened reads as an empty string, so a check that some text is absent means
// something only next to a check that other text is present.
std::string ReadFile(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The path is matched as a part of the request path: "/loc" picks /pix_recebimentos/v2/loc but not
// /as/token.oauth2, so a queued reply waits past the token request. The delay keeps its default;
// tests that need a slow reply set delayMs on the result.
sim::PixScriptedReply ReplyFor(const std::string& path, int status, std::string body,
                               std::vector<std::pair<std::string, std::string>> headers = {},
                               std::string type = "application/json") {
  sim::PixScriptedReply r;
  r.pathContains = path;
  r.status = status;
  r.body = std::move(body);
  r.headers = std::move(headers);
  r.contentType = std::move(type);
  return r;
}

using PixPipeline = PixTest;

TEST_F(PixPipeline, CreatesAndReadsALocationOverMutualTls) {
  Cliente c(ambProducao);
  ASSERT_TRUE(c.psp.epLoc().CriarLocation("TX1"));
  const TPIXLocationCompleta& loc = c.psp.epLoc().LocCompleta();
  EXPECT_GT(loc.id, 0);
  EXPECT_EQ(loc.tipoCob, "cob");
  // rfind with start position 0 can match only at the beginning, so a result of 0 means the
  // location starts with this prefix.
  EXPECT_EQ(loc.location.rfind(prod().HostPort() + "/qr/v2/", 0), 0u);
  // The component's receiver is complete: the location's dynamic code is ready.
  std::string qr = c.psp.epLoc().CopiaECola();
  // ValidarBRCode returns the error text, so an empty string means the code is valid. CampoBRCode
  // takes a dotted path into nested fields: "26.25" is subfield 25 inside field 26.
  EXPECT_EQ(pix::ValidarBRCode(qr), "");
  EXPECT_EQ(pix::CampoBRCode(qr, "26.25"), loc.location);
  EXPECT_EQ(pix::CampoBRCode(qr, "62.05"), "***");

  // One creation on a new client makes two requests: index 0 is the token request, index 1 the
  // location request.
  auto reqs = prod().Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].path, "/as/token.oauth2");
  EXPECT_EQ(reqs[0].body,
            "grant_type=client_credentials&client_id=kolbrite-client&client_secret=segredo-de-teste");
  EXPECT_EQ(reqs[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // The credentials travel in the form body, so the token request must not carry them in an
  // Authorization header as well.
  EXPECT_FALSE(reqs[0].HasHeader("Authorization"));
  EXPECT_EQ(reqs[0].clientSubject, "/CN=kolbrite-client");
  EXPECT_EQ(reqs[1].path, "/pix_recebimentos/v2/loc");
  // The comparison is byte for byte, including the blanks around the colon, so a change in the
  // JSON writer's spacing fails here.
  EXPECT_EQ(reqs[1].body, R"({"tipoCob" : "cob"})");
  EXPECT_EQ(reqs[1].Header("Content-Type"), "application/json");
  EXPECT_EQ(reqs[1].Header("Accept-Encoding"), "gzip, deflate");  // only what is decoded
  EXPECT_EQ(reqs[1].Header("Authorization").substr(0, 11), "Bearer tok-");
  EXPECT_EQ(reqs[1].clientSubject, "/CN=kolbrite-client");
  EXPECT_FALSE(reqs[1].HasHeader("x-sandbox-token"));  // production

  // Copied before the next call: loc may refer to the endpoint's own object, which
  // ConsultarLocation fills again, and the check below would then compare the object with itself.
  std::string id = std::to_string(loc.id);
  std::string location = loc.location;
  ASSERT_TRUE(c.psp.epLoc().ConsultarLocation(id));
  EXPECT_EQ(c.psp.epLoc().LocCompleta().location, location);
  // Only a creation leaves a ready code. After a consultation CopiaECola is empty, so the code of
  // the earlier creation does not linger.
  EXPECT_EQ(c.psp.epLoc().CopiaECola(), "");
  EXPECT_EQ(prod().Requests().back().path, "/pix_recebimentos/v2/loc/" + id);
  EXPECT_EQ(prod().TokensIssued() >= 1, true);
}

TEST_F(PixPipeline, ConsultationEncodesTheIdAndAnEmptyIdSendsNothing) {
  Cliente c(ambProducao);
  // The empty id is turned down before authentication, which is why not even a token request shows
  // up.
  EXPECT_FALSE(c.psp.epLoc().ConsultarLocation(""));
  EXPECT_TRUE(prod().Requests().empty());
  // The slash becomes %2F and the blank %20, so the whole id stays one path segment instead of
  // reaching another resource.
  EXPECT_FALSE(c.psp.epLoc().ConsultarLocation("12/34 x"));
  auto last = prod().Requests().back();
  EXPECT_EQ(last.path, "/pix_recebimentos/v2/loc/12%2F34%20x");
  const TPIXProblema& p = c.psp.epLoc().Problema();
  EXPECT_EQ(p.status, 404);
  EXPECT_EQ(p.title, "Location não encontrada");
  EXPECT_EQ(p.type, "https://pix.bcb.gov.br/api/v2/error/PayloadLocationNaoEncontrado");
}

// In production the client secret goes only over mutual TLS: without the client certificate and
// its key nothing is sent; a request that goes without them (a token given by hand) is refused by
// the provider.
TEST_F(PixPipeline, WithoutClientCertificateTheSecretIsNotSentAndTheProviderRefuses) {
  // Neither file, the certificate alone, the key alone: half a pair must be refused just as none
  // is.
  const std::pair<std::string, std::string> faltas[] = {
      {"", ""}, {env->pki.clientCert, ""}, {"", env->pki.clientKey}};
  for (const auto& [certificado, chave] : faltas) {
    Cliente c(ambProducao);
    c.psp.SetArquivoCertificado(certificado);
    c.psp.SetArquivoChavePrivada(chave);
    try {
      c.psp.epLoc().CriarLocation();
      // ADD_FAILURE records the miss and lets the remaining combinations run, where FAIL would
      // leave the test.
      ADD_FAILURE() << certificado << chave;
    } catch (const EPSPException& e) {
      EXPECT_EQ(
          e.Message(),
          "O PSP exige em produção o certificado do cliente e a sua chave privada (TLS mútuo): sem eles o "
          "segredo do cliente não é enviado");
    }
    EXPECT_FALSE(c.psp.Autenticado());
    EXPECT_TRUE(prod().Requests().empty());
  }
  Cliente c(ambProducao);
  c.psp.SetArquivoCertificado("");
  c.psp.SetArquivoChavePrivada("");
  // The hook hands over a token and its validity, so the client skips the token service and the
  // secret is not needed. TDateTime counts days, so Now() + 1 is one day ahead.
  c.psp.OnAntesAutenticar = [](std::string& token, forms::TDateTime& validade) {
    token = "dado-a-mao";
    validade = forms::Now() + 1;
  };
  // With a token in hand the request does go out, so the refusal is an HTTP reply: a false result
  // and a 403 in Problema, not an exception as above.
  EXPECT_FALSE(c.psp.epLoc().CriarLocation());
  EXPECT_EQ(c.psp.epLoc().Problema().status, 403);
}

// A started provider whose certificate the trusted CA did not sign.
std::unique_ptr<sim::PixPspSimulator> ForeignProvider() {
  sim::PixPspSimulator::Options o;
  o.certFile = env->pki.otherServerCert;
  o.keyFile = env->pki.otherServerKey;
  auto p = std::make_unique<sim::PixPspSimulator>(o);
  p->Start();
  return p;
}

TEST_F(PixPipeline, ServerCertificatesAreAlwaysVerified) {
  auto foreign = ForeignProvider();
  sim::PixPspSimulator& other = *foreign;
  Cliente c(ambProducao);
  // Both hosts are redirected because the token goes to STS and the endpoint calls to PixProducao.
  // The token comes first, so it is the STS handshake that fails.
  c.psp.Hosts.PixProducao = c.psp.Hosts.STS = other.HostPort();
  EXPECT_THROW(c.psp.epLoc().CriarLocation(), EPixHttpException);
  // The client breaks off during the handshake, so the other provider gets no HTTP request and
  // with it no secret.
  EXPECT_TRUE(other.Requests().empty());
  EXPECT_NE(c.psp.Http().LastError.find("TLS"), std::string::npos) << c.psp.Http().LastError;
}

// A request that gets no reply says what failed (the server's certificate, the client's, the
// connection) with the reason, in the error and in the log at its lowest level, never as an
// HTTP status 0. The provider judges the client's certificate once the client's side of the TLS
// handshake is done, so its refusal (an alert, then a reset) may come before or after the
// client's next steps: it reads as a refusal in every order; and when no alert comes, the
// message says that the station cannot tell a refusal from a connection lost otherwise.
TEST_F(PixPipeline, FailuresWithoutReplySayWhatFailed) {
  using Step = testsupport::LateClient::Step;
  auto foreign = ForeignProvider();
  // This peer shows a server certificate the client accepts, then drops the client without a TLS
  // alert, the one case in which the cause stays ambiguous.
  testsupport::MutualTlsPeer silent({env->pki.serverCert, env->pki.serverKey, env->pki.caCert,
                                     testsupport::MutualTlsPeer::Ending::RefuseWithoutAlert, true, nullptr,
                                     false});
  silent.Start();
  // The file exists and can be opened but holds no key, so the case exercises the parsing of the
  // key and not a missing path.
  const std::string garbage = env->dir.path().toStdString() + "/garbage.key";
  // The temporary stream is closed at the end of the statement, so the text is on disk before a
  // client reads it.
  std::ofstream(garbage) << "not a key";
  // Certificate and key are swapped together so that they still belong to each other; a mismatched
  // pair would fail in the client before the server could judge the certificate.
  auto otherClient = [](Cliente& c) {
    c.psp.SetArquivoCertificado(env->pki.otherClientCert);
    c.psp.SetArquivoChavePrivada(env->pki.otherClientKey);
  };
  struct Case {
    const char* name;
    std::function<void(Cliente&)> setup;
    std::string message;              // what the error starts with
    std::optional<Step> resetBefore;  // the client's step the provider's reset comes before
  } cases[] = {
      {"server certificate of another CA",
       [&](Cliente& c) { c.psp.Hosts.PixProducao = c.psp.Hosts.STS = foreign->HostPort(); },
       "Certificado do servidor não confiável (TLS handshake failed: ", std::nullopt},
      {"client certificate of another CA", otherClient, "Certificado do cliente recusado pelo servidor (",
       std::nullopt},
      {"client certificate of another CA, refused before the client looks at the connection", otherClient,
       "Certificado do cliente recusado pelo servidor (", Step::Lookup},
      {"client certificate of another CA, refused before the request goes", otherClient,
       "Certificado do cliente recusado pelo servidor (", Step::Request},
      {"connection reset after the client certificate, without an alert",
       [&](Cliente& c) {
         otherClient(c);
         c.psp.Hosts.PixProducao = c.psp.Hosts.STS = silent.HostPort();
       },
       "Conexão encerrada sem aviso do servidor no fim do handshake TLS em que ele pediu o certificado do "
       "cliente: o certificado pode ter sido recusado, ou a conexão perdida por outro motivo (",
       std::nullopt},
      {"client key unreadable", [&](Cliente& c) { c.psp.SetArquivoChavePrivada(garbage); },
       "Certificado ou chave do cliente ilegível (", std::nullopt},
      {"no server", [](Cliente& c) { c.psp.Hosts.PixProducao = c.psp.Hosts.STS = "127.0.0.1:1"; },
       "Sem conexão com o servidor (Socket Error # 10061", std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // All cases share this log name, so it is removed first; otherwise a line left by an earlier
    // case could satisfy the search at the end.
    const std::string file = env->dir.path().toStdString() + "/falha.log";
    std::remove(file.c_str());
    std::string message;
    // Declared outside the block so that it can still be questioned after the client has been
    // destroyed.
    std::optional<testsupport::LateClient> late;
    {
      Cliente c(ambProducao);
      c.loc.ArqLOG = file;
      c.loc.NivelLog = 1;
      k.setup(c);
      // Set up only after the case has configured the client, and only for cases that force the
      // moment of the reset; the others run in whatever order the handshake gives.
      if (k.resetBefore) late.emplace(prod().Port(), *k.resetBefore);
      try {
        c.psp.epLoc().CriarLocation();
        ADD_FAILURE() << "no error";
      } catch (const EPixHttpException& e) {
        message = e.Message();
      }
    }
    if (late) {
      // Confirms that the forced order really took place. Without it the case could pass on the
      // ordinary timing and prove nothing about this step.
      EXPECT_TRUE(late->HeldUntilReset());
    }
    // Only the start is compared, since the reason in parentheses comes from lower layers. A
    // message shorter than the expected prefix also fails, as substr then returns all of it.
    EXPECT_EQ(message.substr(0, k.message.size()), k.message) << message;
    EXPECT_NE(message.find(", Metodo: POST, URL: https://"), std::string::npos) << message;
    EXPECT_EQ(message.find("Erro HTTP: 0"), std::string::npos) << message;
    // After a reset, asking the socket for its peer fails too; that secondary error must not
    // replace the real cause in the message.
    EXPECT_EQ(message.find("getpeername"), std::string::npos) << message;
    EXPECT_NE(ReadFile(file).find(k.message), std::string::npos) << ReadFile(file);
  }
  // One case in the table points at this peer, so a count of 1 also shows that the client did not
  // try again after the refusal.
  EXPECT_EQ(silent.Refused(), 1);
}

TEST_F(PixPipeline, A401LeavesTheProblemAndTheNextRequestAuthenticatesFirst) {
  Cliente c(ambProducao);
  ASSERT_TRUE(c.psp.epLoc().CriarLocation());
  // The count is kept as a baseline, and the checks below look at the difference from it.
  int tokens = prod().TokensIssued();
  prod().Enqueue(
      ReplyFor("/loc", 401, R"({"title":"Não Autorizado","status":401,"detail":"token expirado"})"));
  EXPECT_FALSE(c.psp.epLoc().CriarLocation());
  EXPECT_EQ(c.psp.epLoc().Problema().status, 401);
  EXPECT_EQ(c.psp.epLoc().Problema().detail, "token expirado");
  EXPECT_FALSE(c.psp.Autenticado());
  // The 401 drops the token but does not start a new authentication or a repeat within the same
  // call; the caller gets the problem as it came.
  EXPECT_EQ(prod().TokensIssued(), tokens);
  // The next call finds no valid token and fetches exactly one before its own request.
  ASSERT_TRUE(c.psp.epLoc().CriarLocation());
  EXPECT_EQ(prod().TokensIssued(), tokens + 1);
  EXPECT_TRUE(c.psp.Autenticado());
}

TEST_F(PixPipeline, TokenIsRenewedAMarginBeforeItsEnd) {
  forms::TDateTime agora = forms::EncodeDate(2026, 6, 1) + 0.5;
  // The clock captures agora by reference, so assigning to agora moves the time the client sees
  // without any waiting.
  forms::SetClock([&] { return agora; });
  struct Case {
    int expiresIn;
    int segundosDepois;
    bool renova;
  } cases[] = {{3600, 3000, false}, {3600, 3541, true}, {3600, 3700, true}, {-1, 1, true}};
  for (const auto& k : cases) {
    prod().SetExpiresIn(k.expiresIn);
    // Back to noon, because the previous case moved the clock forward.
    agora = forms::EncodeDate(2026, 6, 1) + 0.5;
    Cliente c(ambProducao);
    ASSERT_TRUE(c.psp.epLoc().CriarLocation());
    if (k.expiresIn > 0) {
      // TDateTime is in days: 3600 / 86400 is about 0.041667. The tolerance of 1e-6 day is just
      // under a tenth of a second.
      EXPECT_NEAR(c.psp.ValidadeToken(), agora + k.expiresIn / 86400.0, 1e-6);
    }
    int tokens = prod().TokensIssued();
    agora += k.segundosDepois / 86400.0;
    ASSERT_TRUE(c.psp.epLoc().CriarLocation());
    EXPECT_EQ(prod().TokensIssued() - tokens, k.renova ? 1 : 0) << k.expiresIn << " " << k.segundosDepois;
  }
  // The installed clock refers to the local agora, so it is taken out before that variable goes
  // away.
  forms::SetClock(nullptr);
}

TEST_F(PixPipeline, ManualAuthenticationNeedsATokenAndAValidity) {
  Cliente c(ambProducao);
  c.psp.OnAntesAutenticar = [](std::string& token, forms::TDateTime& validade) {
    token = "manual";
    validade = 0;  // no validity: not accepted, the token service is asked
  };
  ASSERT_TRUE(c.psp.epLoc().CriarLocation());
  // The first request being the token request shows that the token from the hook was put aside.
  EXPECT_EQ(prod().Requests().front().path, "/as/token.oauth2");
}

TEST_F(PixPipeline, RedirectsAreFollowedOnlyWithinTheSameHttpsOrigin) {
  const std::string base = "https://" + prod().HostPort();
  // A 307 repeats the POST with its body, while 302 and 303 continue as a GET without one.
  // "outra/loc" replaces the last segment of /pix_recebimentos/v2/loc, and a parameter after ";"
  // is cut off. The refused targets differ in host name, in scheme, or in host through a "//"
  // address.
  struct Case {
    int status;
    std::string location;
    bool followed;
    std::string method, path;  // of the follow-up
  } cases[] = {
      {307, "/pix_recebimentos/v2/loc", true, "POST", "/pix_recebimentos/v2/loc"},
      {302, "/pix_recebimentos/v2/loc", true, "GET", "/pix_recebimentos/v2/loc"},
      {303, base + "/pix_recebimentos/v2/loc; x=1", true, "GET", "/pix_recebimentos/v2/loc"},
      {307, "outra/loc", true, "POST", "/pix_recebimentos/v2/outra/loc"},  // relative: RFC 3986
      {307, "https://localhost:" + std::to_string(prod().Port()) + "/pix_recebimentos/v2/loc", false, "", ""},
      {307, "http://" + prod().HostPort() + "/pix_recebimentos/v2/loc", false, "", ""},
      {302, "//example.invalid/loc", false, "", ""},
  };
  for (const auto& k : cases) {
    Cliente c(ambProducao);
    c.psp.PrepararHTTP();  // authenticated beforehand
    prod().ClearRequests();
    // Only the first answer is scripted; a follow-up gets the simulator's ordinary reply.
    prod().Enqueue(ReplyFor("/loc", k.status, "redirecionado", {{"Location", k.location}}));
    bool ok = c.psp.epLoc().CriarLocation();
    auto reqs = prod().Requests();
    // A redirect that is not followed becomes the final reply: its own status and body end up in
    // Problema, and the token goes nowhere else.
    if (!k.followed) {
      EXPECT_FALSE(ok) << k.location;
      EXPECT_EQ(reqs.size(), 1u) << k.location;
      EXPECT_EQ(c.psp.epLoc().Problema().status, k.status);
      EXPECT_EQ(c.psp.epLoc().Problema().detail, "redirecionado");
      continue;
    }
    ASSERT_EQ(reqs.size(), 2u) << k.location;
    EXPECT_EQ(reqs[1].method, k.method) << k.location;
    EXPECT_EQ(reqs[1].path, k.path) << k.location;
    EXPECT_EQ(reqs[1].Header("Authorization"), reqs[0].Header("Authorization"));
    EXPECT_EQ(reqs[1].body, k.method == "POST" ? reqs[0].body : "");
    // Success depends on the method that reached the provider: a follow-up turned into a GET does
    // not count as a creation, even though the redirect was followed.
    EXPECT_EQ(ok, k.method == "POST") << k.location;
  }
}

TEST_F(PixPipeline, ARedirectChainEndsAfterTheEleventhFollowUp) {
  Cliente c(ambProducao);
  c.psp.PrepararHTTP();
  prod().ClearRequests();
  // Thirteen redirects are queued, more than the client will take, so the chain ends by the
  // client's limit and not for want of replies.
  for (int i = 1; i <= 13; ++i)
    prod().Enqueue(
        ReplyFor("/loc", 302, "r" + std::to_string(i), {{"Location", "/pix_recebimentos/v2/loc"}}));
  EXPECT_FALSE(c.psp.epLoc().CriarLocation());
  // The original request plus eleven follow-ups make twelve. The twelfth reply, r12, is still a
  // redirect and is handed back as the result.
  EXPECT_EQ(prod().Requests().size(), 12u);
  EXPECT_EQ(c.psp.epLoc().Problema().status, 302);
  EXPECT_EQ(c.psp.epLoc().Problema().detail, "r12");
}

TEST_F(PixPipeline, CompressedBodiesAreReadByTheirMagicBytesAndCapped) {
  // The id 77 identifies the scripted body, so reading it back proves that this reply was decoded.
  const std::string json = R"({"id":77,"location":"psp.example/qr/v2/77","tipoCob":"cob"})";
  struct Case {
    std::string body;
    bool ok;
  } cases[] = {
      {sim::Gzip(json), true},  // gzip as announced
      {json, true},             // announced as gzip but plain: taken unchanged
  };
  for (const auto& k : cases) {
    Cliente c(ambProducao);
    c.psp.PrepararHTTP();
    prod().Enqueue(ReplyFor("/loc", 201, k.body, {{"Content-Encoding", "gzip"}}, "application/octet-stream"));
    ASSERT_TRUE(c.psp.epLoc().CriarLocation());
    EXPECT_EQ(c.psp.epLoc().LocCompleta().id, 77);
  }
  Cliente c(ambProducao);
  c.psp.PrepararHTTP();
  // Forty megabytes of blanks compress to very little, so a limit on the received bytes would not
  // notice them; the cap has to apply to the decompressed output. This excess is thrown, whereas a
  // plain body that is too long gives a false result with a problem.
  prod().Enqueue(ReplyFor("/loc", 201, sim::Gzip(std::string(40 * 1024 * 1024, ' ')),
                          {{"Content-Encoding", "gzip"}}, "application/octet-stream"));
  try {
    c.psp.epLoc().CriarLocation();
    FAIL();
  } catch (const EPixHttpException& e) {
    EXPECT_NE(e.Message().find("excede o limite"), std::string::npos);
  }
}

// A plain reply is capped as a decompressed one is: the request ends as the body passes the
// limit. Only the encodings the client decodes are asked for.
TEST_F(PixPipeline, PlainRepliesAreCappedAndOnlyDecodableEncodingsAsked) {
  Cliente c(ambProducao);
  c.psp.PrepararHTTP();
  prod().ClearRequests();
  // (A type the provider does not compress on its own.)
  prod().Enqueue(
      ReplyFor("/loc", 201, std::string(pix::kMaxDescompactado + 1024, ' '), {}, "application/octet-stream"));
  EXPECT_FALSE(c.psp.epLoc().CriarLocation());
  // Status 0 marks a transmission that ended without a usable HTTP reply; the title then carries
  // the reason.
  EXPECT_EQ(c.psp.epLoc().Problema().status, 0);
  EXPECT_EQ(c.psp.epLoc().Problema().title, "Resposta do servidor longa demais (A resposta excede " +
                                                std::to_string(pix::kMaxDescompactado) + " bytes)");
  // Asserted, not merely expected, because back() on an empty list is undefined.
  ASSERT_FALSE(prod().Requests().empty());
  EXPECT_EQ(prod().Requests().back().Header("Accept-Encoding"), "gzip, deflate");
  // At the limit the reply is read.
  prod().Enqueue(
      ReplyFor("/loc", 201,
               R"({"id":5,"location":"psp.example/qr/v2/5","tipoCob":"cob"})" + std::string(1024 * 1024, ' '),
               {}, "application/octet-stream"));
  // Blanks after a JSON value are allowed, so the padded body still parses, and id 5 can only come
  // from it.
  ASSERT_TRUE(c.psp.epLoc().CriarLocation());
  EXPECT_EQ(c.psp.epLoc().LocCompleta().id, 5);
}

// The time-out bounds the whole transmission: a chain of slow redirects ends when it is spent,
// not after twelve time-outs.
TEST_F(PixPipeline, TimeOutBoundsARedirectChain) {
  Cliente c(ambProducao);
  c.psp.PrepararHTTP();
  prod().ClearRequests();
  // In milliseconds, for the whole chain: replies end at about 600 and 1200 ms, and the third
  // would end at 1800, past the 1500 allowed.
  c.loc.TimeOut = 1500;
  // The chain runs on a path of its own: a follow-up the client gave up on may reach the provider
  // late, and must take no reply scripted for a later test.
  for (int i = 0; i < 12; ++i) {
    // The first reply answers the creation on /loc; the later ones wait on /cadeia, where each
    // redirect leads.
    sim::PixScriptedReply r =
        ReplyFor(i == 0 ? "/loc" : "/cadeia", 307, "r", {{"Location", "/pix_recebimentos/v2/cadeia"}});
    r.delayMs = 600;
    prod().Enqueue(r);
  }
  EXPECT_FALSE(c.psp.epLoc().CriarLocation());
  // Each reply takes 600 ms, on any machine: a limit of the whole chain lets at most three
  // requests reach the provider (a limit per request would let all twelve through).
  EXPECT_LE(prod().Requests().size(), 3u);
  EXPECT_EQ(c.psp.epLoc().Problema().status, 0);
  EXPECT_NE(c.psp.epLoc().Problema().title.find("10060"), std::string::npos)
      << c.psp.epLoc().Problema().title;
  // The client gives up long before the twelve replies are used, so the rest are dropped here.
  prod().ClearScript();
}

TEST_F(PixPipeline, TimeOutEndsTheRequestWithAProblem) {
  Cliente c(ambProducao);
  c.psp.PrepararHTTP();
  c.loc.TimeOut = 300;
  sim::PixScriptedReply slow = ReplyFor("/loc", 201, "{}");
  slow.delayMs = 5000;  // the reply would come, long after the limit: only the time-out ends the call
  prod().Enqueue(slow);
  EXPECT_FALSE(c.psp.epLoc().CriarLocation());
  // No reply arrived in time, so there is no HTTP status to report, and the call returns false
  // instead of throwing.
  EXPECT_EQ(c.psp.epLoc().Problema().status, 0);
  EXPECT_NE(c.psp.epLoc().Problema().title.find("10060"), std::string::npos);
}

// The limit is bounded: a negative one, or one past ten minutes (a slip would wait days for its
// charge), is refused before any request; ten minutes is taken.
TEST_F(PixPipeline, TimeOutOutsideItsRangeIsRefusedBeforeAnyRequest) {
  // One below the range, one above it, and the largest int.
  for (int limite : {-1, 600001, std::numeric_limits<int>::max()}) {
    Cliente c(ambProducao);
    c.loc.TimeOut = limite;
    try {
      c.psp.epLoc().CriarLocation();
      ADD_FAILURE() << limite;
    } catch (const EPSPException& e) {
      EXPECT_EQ(e.Message(),
                "TimeOut de " + std::to_string(limite) + " ms fora da faixa de 0 a 600000 ms (10 minutos)");
    }
    // The range is checked before authentication, so the token service is not contacted either.
    EXPECT_TRUE(prod().Requests().empty()) << limite;
  }
  Cliente c(ambProducao);
  c.loc.TimeOut = 600000;
  // The upper bound is inclusive. The provider answers at once, so nothing here waits ten minutes.
  EXPECT_TRUE(c.psp.epLoc().CriarLocation());
}

TEST_F(PixPipeline, ProblemDetailsFromTheResponseElseFromTheHttpResult) {
  // Each field falls back on its own. A body that is not JSON gives the HTTP reason phrase as
  // title and the body as detail. JSON without a status takes the HTTP one, and a missing or empty
  // detail becomes the whole body. A status in the body wins over the HTTP status, as 410 over 404
  // shows.
  struct Case {
    int status;
    std::string body;
    int wantStatus;
    std::string wantTitle, wantDetail;
    size_t violacoes;
  } cases[] = {
      {400,
       R"({"type":"t","title":"Cobrança inválida","status":400,"detail":"campo","violacoes":[{"razao":"r","propriedade":"p"}]})",
       400, "Cobrança inválida", "campo", 1},
      {500, "boom", 500, "Internal Server Error", "boom", 0},
      {422, R"({"title":"x"})", 422, "x", R"({"title":"x"})", 0},
      {404, R"({"title":"y","status":410,"detail":""})", 410, "y",
       R"({"title":"y","status":410,"detail":""})", 0},
      {503, "", 503, "Service Unavailable", "", 0},
  };
  for (const auto& k : cases) {
    Cliente c(ambProducao);
    c.psp.PrepararHTTP();
    prod().Enqueue(ReplyFor("/loc", k.status, k.body));
    EXPECT_FALSE(c.psp.epLoc().CriarLocation());
    const TPIXProblema& p = c.psp.epLoc().Problema();
    EXPECT_EQ(p.status, k.wantStatus) << k.body;
    EXPECT_EQ(p.title, k.wantTitle) << k.body;
    EXPECT_EQ(p.detail, k.wantDetail) << k.body;
    EXPECT_EQ(p.violacoes.size(), k.violacoes);
    // A failed creation leaves an empty location, so id 0 tells callers there is nothing to use.
    EXPECT_EQ(c.psp.epLoc().LocCompleta().id, 0);
  }
}

TEST_F(PixPipeline, HooksSeeAndChangeTheRequest) {
  Cliente c(ambProducao);
  std::vector<std::string> seen;
  // The hook receives the URL, method and headers by reference before sending, and it runs for the
  // token request as well as for the endpoint's.
  c.psp.QuandoTransmitirHttp = [&](std::string& url, std::string& method, std::vector<std::string>& headers,
                                   const std::string&) {
    seen.push_back(method + " " + url);
    headers.push_back("X-Teste: 1");
  };
  int respostas = 0;
  c.psp.QuandoReceberRespostaHttp = [&](const std::string&, const std::string&,
                                        const std::vector<std::string>&, int& code, std::string&) {
    ++respostas;
    // Only the creation answers 201, so the token reply passes unchanged. CriarLocation then
    // returns false for 299: being in the 2xx range is not enough.
    if (code == 201) code = 299;  // the endpoint judges the changed code
  };
  EXPECT_FALSE(c.psp.epLoc().CriarLocation());
  ASSERT_EQ(seen.size(), 2u);  // token and location
  EXPECT_EQ(seen[1], "POST https://" + prod().HostPort() + "/pix_recebimentos/v2/loc");
  EXPECT_EQ(respostas, 2);
  EXPECT_EQ(prod().Requests().back().Header("X-Teste"), "1");
}

TEST_F(PixPipeline, QueryParamsEncodeSkipAndSplit) {
  TQueryParams q;
  q.Add("inicio", "2026-01-01T00:00:00Z");
  // A parameter without a name is dropped, so it leaves no stray "=" or "&" in the result.
  q.Add("", "sem nome");
  q.Add("cpf", "a&b c");
  EXPECT_EQ(q.AsURL(), "inicio=2026-01-01T00%3A00%3A00Z&cpf=a%26b%20c");
  // The text is trimmed and its "?" removed before the values are decoded, which is why the
  // encoded blank in z survives while the outer ones go. The new items replace the earlier ones.
  q.SetAsURL("  ?x=1&y=a%26b&z=%20 ");
  ASSERT_EQ(q.Items.size(), 3u);
  EXPECT_EQ(q.Value("y"), "a&b");
  EXPECT_EQ(q.Value("z"), " ");
  q.SetAsURL("");
  EXPECT_TRUE(q.Items.empty());
  EXPECT_EQ(q.AsURL(), "");
}

TEST_F(PixPipeline, ReceiverSettersCutCleanAndValidate) {
  TPixRecebedor r;
  r.SetNome("  Frigorífico Bom Boi do Vale Verde Ltda  ");
  // Trimmed, stripped of accents, then cut to 25 characters, even in the middle of a word.
  EXPECT_EQ(r.Nome(), "Frigorifico Bom Boi do Va");
  r.SetCidade("São José do Rio Preto");
  // Accents go before the cut to 15: counted in UTF-8 bytes, the accented form would already end
  // at "do R".
  EXPECT_EQ(r.Cidade(), "Sao Jose do Rio");
  r.SetCEP("01.310-100");
  EXPECT_EQ(r.CEP(), "01310100");
  EXPECT_THROW(r.SetCEP("01310"), EPixException);
  EXPECT_THROW(r.SetCEP("01310-1OO"), EPixException);
  // A refused value leaves the previous one in place.
  EXPECT_EQ(r.CEP(), "01310100");
  EXPECT_THROW(r.SetUF("XX"), EPixException);
  // Lower case is accepted, and so is an empty state; only an unknown code throws.
  r.SetUF("sp");
  r.SetUF("");
  EXPECT_THROW(r.SetCodCategoriaComerciante(99), EPixException);
  EXPECT_THROW(r.SetCodCategoriaComerciante(10000), EPixException);
  r.SetCodCategoriaComerciante(5411);
  EXPECT_EQ(r.CodCategoriaComerciante(), 5411);
  TPixCDPSPItau psp;
  EXPECT_THROW(psp.SetChavePIX("nao-e-chave"), EPixException);
  // The blanks are removed before the key type is worked out, so they do not hide the leading "+".
  psp.SetChavePIX(" +5511987654321 ");
  EXPECT_EQ(psp.TipoChave(), tchCelular);
  EXPECT_EQ(psp.ChavePIX(), "+5511987654321");
}

TEST_F(PixPipeline, LinkingKeepsBothSidesConsistent) {
  std::vector<std::string> log;
  // Held by pointer so that the test can destroy it early. The log vector is declared first
  // because the component still writes to it while being destroyed.
  auto loc = std::make_unique<TPixCDLoc>("C1");
  loc->QuandoGravarLog = [&](const std::string& l, bool&) { log.push_back(l); };
  {
    TPixCDPSPItau a("A"), b("B");
    loc->SetPSP(&a);
    EXPECT_EQ(a.PixCD(), loc.get());
    // Linking from the provider's side has the same effect as SetPSP: the component moves to b,
    // and a loses its pointer to it.
    b.SetPixCD(loc.get());
    EXPECT_EQ(loc->PSP(), &b);
    EXPECT_EQ(a.PixCD(), nullptr);
  }
  // Leaving the block destroyed b, which unlinked itself, so the component holds null and not a
  // dangling pointer.
  EXPECT_EQ(loc->PSP(), nullptr);
  // The last line names B alone, since a was already unlinked when it was destroyed.
  EXPECT_EQ(log.back(), "Removendo PSP: TPixCDPSPItau, Nome: B");
  EXPECT_EQ(log.front(), "Atribuindo PSP: TPixCDPSPItau, Nome: A");
  TPixCDPSPItau c("C");
  c.SetPixCD(loc.get());
  // The opposite order: the component goes first and clears the pointer in the provider that
  // outlives it.
  loc.reset();
  EXPECT_EQ(c.PixCD(), nullptr);
  EXPECT_THROW(c.epLoc().CriarLocation(), EPixException);  // "Componente PSP não atribuido"
  TPixCDPSP base;
  TPixCDLoc l2;
  l2.SetPSP(&base);
  try {
    // The base class knows no environment URL, so it throws an error that names the class instead
    // of building a partial address.
    base.CalcularURLEndPoint("GET", "/loc");
    FAIL();
  } catch (const EPixHttpException& e) {
    EXPECT_EQ(e.Message(), "Método ObterURLAmbiente não implementado na Classe TPixCDPSP");
  }
}

TEST_F(PixPipeline, ClientIdChangesEndTheAuthentication) {
  Cliente c(ambProducao);
  c.psp.PrepararHTTP();
  ASSERT_TRUE(c.psp.Autenticado());
  // Setting the value it already has keeps the token; only a real change ends the authentication.
  c.psp.SetClientID("kolbrite-client");
  EXPECT_TRUE(c.psp.Autenticado());
  c.psp.SetClientSecret("outro");
  EXPECT_FALSE(c.psp.Autenticado());
  try {
    c.psp.PrepararHTTP();
    FAIL();
  } catch (const EPixHttpException& e) {
    // The token service's refusal in its own words.
    EXPECT_EQ(e.Message(), "Erro HTTP: 401, Metodo: POST, URL: https://" + prod().HostPort() +
                               "/as/token.oauth2 (resposta do PSP: Acesso Negado - Credenciais inválidas)");
  }
  EXPECT_FALSE(c.psp.Autenticado());
}

// A refused token request says why in the PSP's words, whatever the shape of its answer: an
// OAuth error, an HTML page on one line, a body that echoes the secret (hidden).
TEST_F(PixPipeline, ARefusedTokenRequestShowsThePspsText) {
  // An OAuth error and its description are joined with " - ". Line breaks and control characters
  // become blanks, with a CR LF pair giving one, so the text stays on a single line. A secret
  // repeated by the provider is replaced by ***.
  struct Case {
    int status;
    std::string body, contentType, says;
  } cases[] = {
      {401, R"({"error":"invalid_client","error_description":"Client authentication failed"})",
       "application/json", "invalid_client - Client authentication failed"},
      {403, "<html>\r\n<body>Forbidden\x1b[2J</body>\n</html>", "text/html",
       "<html> <body>Forbidden [2J</body> </html>"},
      {400, "grant_type=client_credentials&client_secret=segredo-de-teste", "text/plain",
       "grant_type=client_credentials&client_secret=***"},
  };
  for (const Case& k : cases) {
    Cliente c(ambProducao);
    // Initialised by position: path, status, body, content type, headers, delay. The path makes it
    // answer the token request.
    prod().Enqueue({"/as/token", k.status, k.body, k.contentType, {}, 0});
    try {
      c.psp.PrepararHTTP();
      ADD_FAILURE() << k.body;
    } catch (const EPixHttpException& e) {
      EXPECT_EQ(e.Message(), "Erro HTTP: " + std::to_string(k.status) + ", Metodo: POST, URL: https://" +
                                 prod().HostPort() + "/as/token.oauth2 (resposta do PSP: " + k.says + ")");
    }
  }
}

// Logs ----------------------------------------------------------------------------------------

TEST_F(PixPipeline, LogLevelsAndNoSecretsInTheFile) {
  // Higher levels add detail: each absent list names entries that belong to a later level. Level 1
  // also keeps the Pix key and the code itself out, and level 3 shows headers and bodies with the
  // sensitive values masked.
  struct Case {
    int nivel;
    std::vector<std::string> present, absent;
  } cases[] = {
      {1,
       {"Atribuindo PSP: TPixCDPSPItau, Nome: PSPItau1", "GerarQRCodeEstatico( 12.5, TX9 )"},
       {"AcessarEndPoint", "ConfigurarHeaders", "CalcularURLEndPoint", "12345678909", "000201"}},
      {2,
       {"AcessarEndPoint( POST, /loc )", "  ResultCode:201", "TransmitirHttp( POST, "},
       {"ConfigurarHeaders", "Req.Headers", "Http.Sock.SSL"}},
      {3,
       {"ConfigurarHeaders( POST, ", "  Req.Headers:", "Authorization:Bearer ***", "client_secret=***",
        "\"access_token\":\"***\"", "\"refresh_token\":\"***\"", "x-correlationID: {"},
       {"CalcularURLEndPoint", "Http.Sock.SSL"}},
      {4,
       {"CalcularURLEndPoint( POST, /loc )",
        "Http.Sock.SSL.CertificateFile: ", "Http.Sock.SSL.PrivateKeyFile: ", "  Resp.Headers:"},
       {}},
  };
  for (const auto& k : cases) {
    std::string file = env->dir.path().toStdString() + "/pix-" + std::to_string(k.nivel) + ".log";
    std::remove(file.c_str());
    {
      // The inner block ends the client before the file is read, so the lines written during its
      // destruction are included.
      Cliente c(ambProducao);
      c.loc.ArqLOG = file;
      c.loc.NivelLog = k.nivel;
      // Unlinked and linked again now that the file and level are set, so that the "Atribuindo
      // PSP" line expected at level 1 gets into this log.
      c.loc.SetPSP(nullptr);
      c.loc.SetPSP(&c.psp);
      ASSERT_TRUE(c.psp.epLoc().CriarLocation());
      c.loc.GerarQRCodeEstatico(pix::MoneyFromDouble(12.5), "", "TX9");
    }
    std::string text = ReadFile(file);
    for (const auto& p : k.present) EXPECT_NE(text.find(p), std::string::npos) << k.nivel << ": " << p;
    for (const auto& a : k.absent) EXPECT_EQ(text.find(a), std::string::npos) << k.nivel << ": " << a;
    // These must be missing at every level, including 4, where the certificate and key files are
    // logged by path only.
    for (const char* secret : {"segredo-de-teste", "tok-", "BEGIN PRIVATE KEY", "BEGIN RSA"})
      EXPECT_EQ(text.find(secret), std::string::npos) << k.nivel << ": " << secret;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask keeps just the permission bits: the owner may read and write, and no one else has
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d:\d\d\d - )")));
  }
}

TEST_F(PixPipeline, AHandledLogLineIsNotWritten) {
  std::string file = env->dir.path().toStdString() + "/handled.log";
  std::remove(file.c_str());
  std::vector<std::string> lines;  // outlives the component, which logs while it is destroyed
  Cliente c(ambProducao);
  c.loc.ArqLOG = file;
  c.loc.NivelLog = 4;
  // Setting handled tells the component that the line is dealt with, so the file is not even
  // created.
  c.loc.QuandoGravarLog = [&](const std::string& l, bool& handled) {
    lines.push_back(l);
    handled = true;
  };
  ASSERT_TRUE(c.psp.epLoc().CriarLocation());
  EXPECT_FALSE(lines.empty());
  EXPECT_FALSE(std::ifstream(file).good());
  // The hook receives lines that are already masked, so a handler of its own cannot leak the
  // secret.
  for (const auto& l : lines) EXPECT_EQ(l.find("segredo-de-teste"), std::string::npos) << l;
}

// The log is a missing path or a regular file, as every output file: a link is not followed (its
// target keeps its bytes) and a pipe no one reads is not waited for; the request goes on.
TEST_F(PixPipeline, TheLogIsWrittenOnlyToANewOrRegularFile) {
  const std::string d = env->dir.path().toStdString();
  const std::string alvo = d + "/alvo-log.txt", link = d + "/link.log", fila = d + "/fila.log";
  std::ofstream(alvo) << "alvo";
  // Leftovers are removed because symlink and mkfifo fail when the name exists.
  std::remove(link.c_str());
  std::remove(fila.c_str());
  ASSERT_EQ(::symlink(alvo.c_str(), link.c_str()), 0);
  ASSERT_EQ(::mkfifo(fila.c_str(), 0600), 0);
  for (const std::string& file : {link, fila, d + "/comum.log"}) {
    SCOPED_TRACE(file);
    Cliente c(ambProducao);
    c.loc.ArqLOG = file;
    c.loc.NivelLog = 2;
    // The code must come out valid for all three paths: a log that cannot be written does not
    // disturb the operation.
    EXPECT_EQ(pix::ValidarBRCode(c.loc.GerarQRCodeEstatico(pix::MoneyFromDouble(10), "", "PED7")), "");
  }
  EXPECT_EQ(ReadFile(alvo), "alvo");
  struct stat st {};
  // lstat looks at the link itself, where stat would report on its target and hide a replaced
  // link.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat(fila.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // The ordinary file is the control: it shows that logging was active, so the untouched link and
  // pipe were really passed over.
  EXPECT_NE(ReadFile(d + "/comum.log").find("GerarQRCodeEstatico"), std::string::npos);

  // A pipe someone reads is not even opened: its reader would see a writer come and go.
  const std::string lida = d + "/lida.log";
  std::remove(lida.c_str());
  ASSERT_EQ(::mkfifo(lida.c_str(), 0600), 0);
  // O_NONBLOCK lets the reading end open without waiting for a writer. With a reader present even
  // a non-blocking open for writing would succeed, so the component has to check the file type
  // before opening.
  const int leitor = ::open(lida.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(leitor, 0);
  const int avisos = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(avisos, 0);
  // Added after the test's own open, so only a later open by the component can raise an event.
  ASSERT_GE(::inotify_add_watch(avisos, lida.c_str(), IN_OPEN), 0);
  {
    Cliente c(ambProducao);
    c.loc.ArqLOG = lida;
    c.loc.NivelLog = 2;
    EXPECT_EQ(pix::ValidarBRCode(c.loc.GerarQRCodeEstatico(pix::MoneyFromDouble(10), "", "PED8")), "");
  }
  char evento[4096];
  // With no event pending, the non-blocking read returns -1; any other result means that something
  // opened the pipe.
  EXPECT_LT(::read(avisos, evento, sizeof evento), 0) << "the log opened the pipe";
  ::close(avisos);
  ::close(leitor);
}

TEST_F(PixPipeline, StaticAndDynamicCodesOfTheComponent) {
  Cliente c(ambProducao);
  std::string s = c.loc.GerarQRCodeEstatico(pix::MoneyFromDouble(10), "Pedido 7", "PED7");
  EXPECT_EQ(pix::ValidarBRCode(s), "");
  EXPECT_EQ(pix::CampoBRCode(s, "26.01"), "12345678909");
  try {
    // Errors are collected, not reported one by one: an empty key is both missing and invalid, and
    // each message ends with CR LF.
    c.loc.GerarQRCodeEstatico("", 0, "", "");
    FAIL();
  } catch (const EPixException& e) {
    EXPECT_EQ(e.Message(), "Chave Pix não informada\r\nChave Pix inválida\r\n");
  }
  std::string d = c.loc.GerarQRCodeDinamico("psp.example/qr/v2/1");
  // A dynamic code carries no amount in field 54, and its identifier in 62.05 is the ***
  // placeholder.
  EXPECT_EQ(pix::CampoBRCode(d, "54"), "");
  EXPECT_EQ(pix::CampoBRCode(d, "62.05"), "***");
  // The setter accepts an empty city; the lack of it is reported only when a code is generated.
  c.loc.Recebedor().SetCidade("");
  try {
    c.loc.GerarQRCodeDinamico("psp.example/qr/v2/1");
    FAIL();
  } catch (const EPixException& e) {
    EXPECT_EQ(e.Message(), "Cidade do Recebedor não informada\r\n");
  }
  // Without a city the created location has no code, and the creation still succeeds.
  ASSERT_TRUE(c.psp.epLoc().CriarLocation());
  EXPECT_EQ(c.psp.epLoc().CopiaECola(), "");
}

}  // namespace
}  // namespace pixtest
