#include <QProcess>
#include <fstream>

#include "PixFixture.h"
#include "pix/BRCode.h"
#include "support/TestPaths.h"

namespace pixtest {
namespace {

struct Saida {
  int status;
  std::string out, err;
};

Saida RunSlip(const QStringList& args, const QStringList& extraEnv = {}) {
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  for (const QString& kv : extraEnv) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
  p.setProcessEnvironment(e);
  p.start(QString(KB_BINARY_DIR) + "/bin/kolbrite-slip", args);
  p.waitForFinished(60000);
  // A crash at exit (a signal) is no status of the program's.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
          p.readAllStandardError().toStdString()};
}

TEST(KolbriteSlipBrCode, StaticAndDynamicPayloadsAndRefusals) {
  Saida s = RunSlip({"brcode", "--key", "123e4567-e12b-12d1-a456-426655440000", "--name", "Fulano de Tal",
                     "--city", "BRASILIA"});
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.out,
            "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-"
            "4266554400005204000053039865802BR5913Fulano de "
            "Tal6008BRASILIA62070503***63041D3D\n");
  s = RunSlip({"brcode", "--key", "+5511987654321", "--name", "Açougue Central", "--city", "Goiânia",
               "--amount", "10.5", "--txid", "PED42", "--cep", "74000-000", "--info", "pedido 42"});
  ASSERT_EQ(s.status, 0) << s.err;
  std::string p = s.out.substr(0, s.out.size() - 1);
  EXPECT_EQ(pix::ValidarBRCode(p), "");
  EXPECT_EQ(pix::CampoBRCode(p, "54"), "10.50");
  EXPECT_EQ(pix::CampoBRCode(p, "60"), "Goiania");
  EXPECT_EQ(pix::CampoBRCode(p, "62.05"), "PED42");
  // "***", the manual's value for no identifier, is taken as it is.
  s = RunSlip({"brcode", "--key", "12345678909", "--name", "A", "--city", "B", "--txid", "***"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(pix::CampoBRCode(s.out.substr(0, s.out.size() - 1), "62.05"), "***");
  s = RunSlip({"brcode", "--location", "psp.example/qr/v2/abc", "--name", "Loja", "--city", "Recife"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(pix::CampoBRCode(s.out.substr(0, s.out.size() - 1), "26.25"), "psp.example/qr/v2/abc");
  EXPECT_EQ(pix::CampoBRCode(s.out.substr(0, s.out.size() - 1), "62.05"), "***");

  const QStringList refused[] = {
      {"brcode", "--key", "nao-e-chave", "--name", "A", "--city", "B"},
      {"brcode", "--key", "12345678909", "--city", "B"},
      {"brcode", "--key", "12345678909", "--name", "A", "--city", "B", "--amount", "1,50"},
      {"brcode", "--key", "12345678909", "--name", "A", "--city", "B", "--txid", "com espaço"},
      {"brcode", "--location", "https://psp.example/qr", "--name", "A", "--city", "B"},
      {"brcode", "--name", "A", "--city", "B"},
      {"brcode", "--key", "12345678909", "--name", "A", "--city", "B", "--bogus", "1"},
      {"brcode", "--key", "+14155550123", "--name", "A", "--city", "B"},
      {"brcode", "--key", "12345678909", "--name", "A", "--city", "B", "--info", "linha\nnova"},
      // A control character in the id is refused, not dropped into another id.
      {"brcode", "--key", "12345678909", "--name", "A", "--city", "B", "--txid", "\x01PED42"},
      {"brcode", "--key", "12345678909", "--name", "A", "--city", "B", "--txid", "PED42\x1b"},
      // The location is an https location of the PSP without scheme, blanks or control characters.
      {"brcode", "--location", "psp.example/q r", "--name", "A", "--city", "B"},
      {"brcode", "--location", "psp.example/qr\x1b[2J", "--name", "A", "--city", "B"},
      {"brcode", "--location", "/qr/v2/abc", "--name", "A", "--city", "B"},
      // A postal code is eight digits.
      {"brcode", "--key", "12345678909", "--name", "A", "--city", "B", "--cep", "74000"},
      {"brcode", "--key", "12345678909", "--name", "A", "--city", "B", "--cep", "74000-OOO"},
  };
  for (const auto& args : refused) {
    s = RunSlip(args);
    EXPECT_EQ(s.status, 1) << args.join(' ').toStdString();
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(s.err.rfind("kolbrite-slip: ", 0), 0u) << s.err;
  }
}

using KolbriteSlipPix = PixTest;

TEST_F(KolbriteSlipPix, RunsATitlesChargeAgainstThePsp) {
  std::string file = env->dir.path().toStdString() + "/titulo-pix.json";
  std::ofstream(file)
      << R"({"NossoNumero":"12345678","EmissaoQrCode":{"Gerar":1,"ChavePIX":"12345678909",)"
      << R"("RecebedorNome":"Frigorifico Teste","RecebedorCidade":"Sao Paulo","RecebedorUF":"SP",)"
      << R"("Ambiente":1,"TimeOut":120000,"CodigoBanco":341,"ClientID":"kolbrite-client",)"
      << R"("ArqCertificado":")" << env->pki.clientCert << R"(","ArqChavePrivada":")" << env->pki.clientKey
      << R"(","CompradorNome":"Fulano","CompradorDocumento":"123.456.789-09","ValorOriginal":"80.00",)"
      << R"("Vencimento":"2030-12-31"}})";
  const QString psp = QString::fromStdString(prod().BaseUrl());
  const QString ca = QString::fromStdString(env->pki.caCert);
  const QStringList secret{"KOLBRITE_PIX_CLIENT_SECRET=segredo-de-teste"};
  for (const char* op : {"imediata", "vencimento"}) {
    Saida s = RunSlip({"pix", QString::fromStdString(file), "--psp", psp, "--ca", ca, "--op", op}, secret);
    ASSERT_EQ(s.status, 0) << op << ": " << s.err;
    size_t at = s.out.find("QrCode: ");
    ASSERT_NE(at, std::string::npos);
    std::string qr = s.out.substr(at + 8, s.out.find('\n', at) - at - 8);
    EXPECT_EQ(pix::ValidarBRCode(qr), "") << op;
    EXPECT_NE(s.out.find("IdTX: "), std::string::npos);
  }
  Saida s =
      RunSlip({"pix", QString::fromStdString(file), "--psp", psp, "--ca", ca, "--op", "location"}, secret);
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.out.find("Location: " + prod().HostPort() + "/qr/v2/"), std::string::npos) << s.out;

  // Without the secret the token service refuses; without the CA the server is not trusted.
  s = RunSlip({"pix", QString::fromStdString(file), "--psp", psp, "--ca", ca});
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("Erro HTTP: 401"), std::string::npos) << s.err;
  EXPECT_NE(s.err.find("(resposta do PSP: Acesso Negado - Credenciais inválidas)"), std::string::npos)
      << s.err;
  s = RunSlip({"pix", QString::fromStdString(file), "--psp", psp}, secret);
  EXPECT_EQ(s.status, 1);
  s = RunSlip({"pix", QString::fromStdString(file), "--psp", "http://127.0.0.1:1"}, secret);
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("--psp deve ser https://"), std::string::npos);
}

// Settings the title cannot be run with, refused before anything reaches the PSP: production
// without the client certificate (the secret would go without mutual TLS), a time-out past its
// bound or beyond a 32-bit number.
TEST_F(KolbriteSlipPix, RefusesWhatItCannotSendBeforeAnyRequest) {
  auto titulo = [&](const std::string& mais) {
    std::string file = env->dir.path().toStdString() + "/titulo-recusado.json";
    std::ofstream(file) << R"({"NossoNumero":"12345678","EmissaoQrCode":{"Gerar":1,"ChavePIX":"12345678909",)"
                        << R"("RecebedorNome":"Frigorifico Teste","RecebedorCidade":"Sao Paulo",)"
                        << R"("Ambiente":1,"CodigoBanco":341,"ClientID":"kolbrite-client",)"
                        << R"("ValorOriginal":"80.00")" << mais << "}}";
    return QString::fromStdString(file);
  };
  const std::string certificado = R"(,"ArqCertificado":")" + env->pki.clientCert +
                                  R"(","ArqChavePrivada":")" + env->pki.clientKey + R"(")";
  const std::pair<std::string, std::string> cases[] = {
      {"",
       "O PSP exige em produção o certificado do cliente e a sua chave privada (TLS mútuo): sem eles o "
       "segredo do cliente não é enviado"},
      {certificado + R"(,"TimeOut":700000)",
       "TimeOut de 700000 ms fora da faixa de 0 a 600000 ms (10 minutos)"},
      {certificado + R"(,"TimeOut":1e20)", "EmissaoQrCode.TimeOut: esperado número inteiro de 32 bits"},
  };
  for (const auto& [mais, says] : cases) {
    Saida s = RunSlip({"pix", titulo(mais), "--psp", QString::fromStdString(prod().BaseUrl()), "--ca",
                       QString::fromStdString(env->pki.caCert)},
                      {"KOLBRITE_PIX_CLIENT_SECRET=segredo-de-teste"});
    EXPECT_EQ(s.status, 1) << says;
    EXPECT_NE(s.err.find(says), std::string::npos) << s.err;
    EXPECT_TRUE(prod().Requests().empty()) << says;
  }
}

TEST_F(KolbriteSlipPix, SimulatorProgramRequiresAClientCertificate) {
  QProcess sim;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert("PIX_PSP_CLIENT_SECRET", "outro-segredo");
  sim.setProcessEnvironment(e);
  sim.start(
      QString(KB_BINARY_DIR) + "/bin/kb-sim-pix-psp",
      {"--cert", QString::fromStdString(env->pki.serverCert), "--key",
       QString::fromStdString(env->pki.serverKey), "--client-ca", QString::fromStdString(env->pki.caCert)});
  ASSERT_TRUE(sim.waitForReadyRead(120000));
  int port = sim.readLine().trimmed().toInt();
  ASSERT_GT(port, 0);
  struct Case {
    bool withCertificate;
    bool ok;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& k : cases) {
    TPixCDLoc loc;
    TPixCDPSPItau psp;
    psp.Hosts.PixProducao = psp.Hosts.STS = "127.0.0.1:" + std::to_string(port);
    psp.Hosts.CAFile = env->pki.caCert;
    loc.SetPSP(&psp);
    loc.Ambiente = ambProducao;
    psp.SetClientID("kolbrite-client");
    psp.SetClientSecret("outro-segredo");
    if (k.withCertificate) {
      psp.SetArquivoCertificado(env->pki.clientCert);
      psp.SetArquivoChavePrivada(env->pki.clientKey);
    } else {
      // Without the certificate the secret is not sent: a token given by hand takes the request
      // to the simulator without one.
      psp.OnAntesAutenticar = [](std::string& token, forms::TDateTime& validade) {
        token = "dado-a-mao";
        validade = forms::Now() + 1;
      };
    }
    EXPECT_EQ(psp.epLoc().CriarLocation(), k.ok);
  }
  sim.terminate();
  ASSERT_TRUE(sim.waitForFinished(120000));
  std::string log = sim.readAllStandardOutput().toStdString();
  EXPECT_NE(log.find("POST /pix_recebimentos/v2/loc [/CN=kolbrite-client]"), std::string::npos) << log;
}

}  // namespace
}  // namespace pixtest
