#include <fstream>
#include <iterator>

#include "PixFixture.h"

namespace pixtest {
namespace {

using PixItau = PixTest;

TEST_F(PixItau, SandboxHeadersCorrelationIdsAndStatusCode) {
  Cliente c(ambTeste);
  ASSERT_TRUE(c.psp.epLoc().CriarLocation());
  auto reqs = sandbox().Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].path, "/api/jwt");
  EXPECT_FALSE(reqs[0].HasHeader("x-sandbox-token"));
  EXPECT_EQ(reqs[1].path, "/sandboxapi/pix_recebimentos_ext_v2/v2/loc");
  std::string token = reqs[1].Header("Authorization").substr(7);
  EXPECT_EQ(reqs[1].Header("x-sandbox-token"), token);
  EXPECT_EQ(reqs[0].clientSubject, "");  // the certificate goes to production only
  EXPECT_EQ(reqs[1].clientSubject, "");
  std::string id0 = reqs[0].Header("x-correlationID"), id1 = reqs[1].Header("x-correlationID");
  EXPECT_EQ(id0.size(), 38u);
  EXPECT_NE(id0, id1);
  EXPECT_TRUE(prod().Requests().empty());

  sandbox().ClearRequests();
  c.psp.xCorrelationID = " fixo-123 ";
  c.psp.SandboxStatusCode = "422";
  EXPECT_FALSE(c.psp.epLoc().CriarLocation());
  EXPECT_EQ(c.psp.epLoc().Problema().status, 422);
  ASSERT_EQ(sandbox().Requests().size(), 1u);
  EXPECT_EQ(sandbox().Requests()[0].query, "status_code=422");
  EXPECT_EQ(sandbox().Requests()[0].Header("x-correlationID"), "fixo-123");
}

TEST_F(PixItau, PreProductionUsesTheSandboxWithoutTheSandboxToken) {
  Cliente c(ambPreProducao);
  ASSERT_TRUE(c.psp.epLoc().CriarLocation());
  auto reqs = sandbox().Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].path, "/sandboxapi/pix_recebimentos_ext_v2/v2/loc");
  EXPECT_FALSE(reqs[1].HasHeader("x-sandbox-token"));
}

TEST_F(PixItau, ProductionNeverGetsTheSandboxStatusCode) {
  Cliente c(ambProducao);
  c.psp.SandboxStatusCode = "500";
  ASSERT_TRUE(c.psp.epLoc().CriarLocation());
  for (const auto& r : prod().Requests()) EXPECT_EQ(r.query, "") << r.path;
}

TEST_F(PixItau, PfxBundlesGoOnlyToTheProductionHosts) {
  struct Case {
    TPixCDAmbienteLoc ambiente;
    std::string pfx;
    bool presented;
  } cases[] = {{ambProducao, env->pki.clientPfx, true},
               {ambProducao, env->pki.clientPfxLegacy, true},
               {ambTeste, env->pki.clientPfx, false}};
  for (const auto& k : cases) {
    prod().ClearRequests();
    sandbox().ClearRequests();
    Cliente c(k.ambiente);
    c.psp.SetArquivoCertificado("");
    c.psp.SetArquivoChavePrivada("");
    c.psp.SetArquivoPFX(k.pfx);
    c.psp.SetSenhaPFX(env->pki.pfxPassword);
    ASSERT_TRUE(c.psp.epLoc().CriarLocation()) << k.pfx;
    auto reqs = (k.ambiente == ambProducao ? prod() : sandbox()).Requests();
    ASSERT_FALSE(reqs.empty());
    for (const auto& r : reqs) EXPECT_EQ(r.clientSubject, k.presented ? "/CN=kolbrite-client" : "") << k.pfx;
  }
  Cliente c(ambProducao);
  c.psp.SetPFX(sim::ReadTextFile(env->pki.clientPfx));
  c.psp.SetSenhaPFX("senha-errada");
  EXPECT_THROW(c.psp.epLoc().CriarLocation(), EPixHttpException);
  EXPECT_NE(c.psp.Http().LastError.find("PKCS#12"), std::string::npos) << c.psp.Http().LastError;
}

TEST_F(PixItau, CertificateAndKeyAsContentAndTheRules) {
  Cliente c(ambProducao);
  c.psp.SetCertificado(sim::ReadTextFile(env->pki.clientCert));
  c.psp.SetChavePrivada(sim::ReadTextFile(env->pki.clientKey));
  EXPECT_EQ(c.psp.ArquivoCertificado(), "");
  EXPECT_EQ(c.psp.ArquivoChavePrivada(), "");
  ASSERT_TRUE(c.psp.epLoc().CriarLocation());
  EXPECT_EQ(prod().Requests().back().clientSubject, "/CN=kolbrite-client");
  const std::string api = "https://" + prod().HostPort() + "/pix_recebimentos/v2/loc";
  EXPECT_TRUE(c.psp.TemCertificado("POST", api));
  EXPECT_FALSE(c.psp.TemCertificado("POST", c.psp.URLSolicitacaoCertificado()));
  EXPECT_TRUE(c.psp.TemChavePrivada("POST", c.psp.URLRenovacaoCertificado()));
  EXPECT_FALSE(c.psp.TemChavePrivada("POST", "https://outro.example/pix_recebimentos/v2/loc"));
  c.loc.Ambiente = ambTeste;
  EXPECT_FALSE(c.psp.TemCertificado("POST", api));
}

TEST_F(PixItau, CertificateRequestGoesWithoutTheCertificateAndRenewalWithIt) {
  Cliente c(ambProducao);
  c.loc.DadosAutomacao.NomeAplicacao = "Kolbrite ERP";
  std::string resposta = c.psp.SolicitarCertificado("temporario-1");
  auto reqs = prod().Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].path, "/seguranca/v1/certificado/solicitacao");
  EXPECT_EQ(reqs[0].Header("Authorization"), "Bearer temporario-1");
  EXPECT_EQ(reqs[0].Header("Content-Type"), "text/plain");
  EXPECT_EQ(reqs[0].clientSubject, "");
  EXPECT_NE(resposta.find(
                "Subject: /C=BR/ST=SP/L=Sao Paulo/O=Frigorifico Teste/OU=Kolbrite ERP/CN=kolbrite-client"),
            std::string::npos)
      << resposta;

  prod().ClearRequests();
  resposta = c.psp.RenovarCertificado();
  reqs = prod().Requests();
  ASSERT_EQ(reqs.size(), 2u);  // the token first
  EXPECT_EQ(reqs[1].path, "/seguranca/v1/certificado/renovacao");
  EXPECT_EQ(reqs[1].clientSubject, "/CN=kolbrite-client");
  EXPECT_EQ(reqs[1].Header("Authorization").substr(0, 11), "Bearer tok-");
  EXPECT_NE(resposta.find("Certificado renovacao"), std::string::npos);

  prod().Enqueue({"/solicitacao", 400, R"({"title":"x"})", "application/json", {}, 0});
  try {
    c.psp.SolicitarCertificado("");
    FAIL();
  } catch (const EPixHttpException& e) {
    EXPECT_EQ(e.Message(), "Erro HTTP: 400, Metodo: POST, URL: https://" + prod().HostPort() +
                               "/seguranca/v1/certificado/solicitacao (resposta do PSP: x)");
  }
}

TEST_F(PixItau, SandboxCertificateRequestUsesTheOwnTokenWhenTheTemporaryIsBlank) {
  Cliente c(ambTeste);
  c.loc.DadosAutomacao.NomeAplicacao = "Kolbrite ERP";
  c.psp.SolicitarCertificado("   ");
  auto reqs = sandbox().Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].path, "/sandboxapi/seguranca/v1/certificado/solicitacao");
  EXPECT_EQ(reqs[1].Header("Authorization").substr(0, 11), "Bearer tok-");
}

TEST_F(PixItau, CsrNamesTheFirstMissingProperty) {
  struct Case {
    std::function<void(Cliente&)> change;
    std::string missing;
  } cases[] = {
      {[](Cliente& c) { c.psp.SetClientID(" "); }, "ClientID"},
      {[](Cliente& c) { c.loc.Recebedor().SetNome(""); }, "PixCD.Recebedor.Nome"},
      {[](Cliente& c) { c.loc.Recebedor().SetCidade(""); }, "PixCD.Recebedor.Cidade"},
      {[](Cliente& c) { c.loc.Recebedor().SetUF(""); }, "PixCD.Recebedor.UF"},
      {[](Cliente& c) { c.loc.DadosAutomacao.NomeAplicacao = ""; }, "PixCD.DadosAutomacao.NomeAplicacao"},
  };
  for (const auto& k : cases) {
    Cliente c(ambProducao);
    c.loc.DadosAutomacao.NomeAplicacao = "Kolbrite ERP";
    k.change(c);
    try {
      c.psp.GerarCertificadoCSR();
      FAIL() << k.missing;
    } catch (const EPSPException& e) {
      EXPECT_EQ(e.Message(), "Propriedade " + k.missing + " não atribuida");
    }
  }
  EXPECT_TRUE(prod().Requests().empty());
  // Without key file or content the event supplies the key.
  Cliente c(ambProducao);
  c.loc.DadosAutomacao.NomeAplicacao = "Kolbrite ERP";
  c.psp.SetArquivoChavePrivada("");
  TOpenSSLCredential asked = crePubKey;
  c.psp.QuandoNecessitarCredenciais = [&](TOpenSSLCredential kind, std::string& answer) {
    asked = kind;
    answer = sim::ReadTextFile(env->pki.clientKey);
  };
  EXPECT_NE(c.psp.GerarCertificadoCSR().find("BEGIN CERTIFICATE REQUEST"), std::string::npos);
  EXPECT_EQ(asked, crePrivKey);
}

TEST_F(PixItau, HostsComeFromTheSettings) {
  TPixCDPSPItau psp;
  TPixCDLoc loc;
  loc.SetPSP(&psp);
  loc.Ambiente = ambProducao;
  EXPECT_EQ(psp.ObterURLAmbiente(ambProducao), "https://" + prod().HostPort() + "/pix_recebimentos/v2");
  EXPECT_EQ(psp.URLToken(), "https://" + prod().HostPort() + "/as/token.oauth2");
  EXPECT_EQ(psp.ObterURLAmbiente(ambTeste),
            "https://" + sandbox().HostPort() + "/sandboxapi/pix_recebimentos_ext_v2/v2");
  loc.Ambiente = ambPreProducao;
  EXPECT_EQ(psp.URLToken(), "https://" + sandbox().HostPort() + "/api/jwt");
  EXPECT_EQ(psp.URLRenovacaoCertificado(),
            "https://" + sandbox().HostPort() + "/sandboxapi/seguranca/v1/certificado/renovacao");
  TPSPItauHosts defaults;
  EXPECT_EQ(defaults.STS, "sts.itau.com.br");
}

}  // namespace
}  // namespace pixtest
