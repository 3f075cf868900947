#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <future>
#include <string>
#include <utility>

#include "support/TestPaths.h"
#include "webhook-endpoint/WebhookEndpoint.h"

namespace {

// Runs the program and reads the port it prints.
class Program {
 public:
  explicit Program(const QStringList& args,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    process.setProcessEnvironment(env);
    process.start(QString(KB_BINARY_DIR) + "/bin/webhook-endpoint", args);
    EXPECT_TRUE(process.waitForStarted(120000));
    EXPECT_TRUE(process.waitForReadyRead(120000));
    port = process.readLine().trimmed().toInt();
  }
  ~Program() {
    if (process.state() != QProcess::NotRunning) {
      kill(static_cast<pid_t>(process.processId()), SIGKILL);
      process.waitForFinished(120000);
    }
  }
  int Terminate() {
    kill(static_cast<pid_t>(process.processId()), SIGTERM);
    EXPECT_TRUE(process.waitForFinished(120000));
    return process.exitCode();
  }
  QProcess process;
  int port = 0;
};

TEST(WebhookEndpointProgram, ChecksAuthenticationAnswersFromItsScriptAndRecords) {
  QTemporaryDir dir;
  QString record = dir.filePath("requests.jsonl");
  QString script = dir.filePath("script.txt");
  QFile f(script);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("# first reply, then the last one for ever\n201 0 {\"status\":\"OK\",\"message\":\"um\"}\n");
  f.close();
  // The password comes from the environment, off the command line.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("WEBHOOK_ENDPOINT_PASSWORD", "senha-do-teste");
  Program p({"--auth", "kolbrite", "--script", script, "--reply", "500 10 {\"erro\":1}", "--record", record},
            env);
  ASSERT_GT(p.port, 0);

  httplib::Client client("127.0.0.1", p.port);
  client.set_basic_auth("kolbrite", "senha-do-teste");
  auto r1 = client.Post("/RecebimentoProdutos", "{\"a\":1}", "application/json");
  ASSERT_TRUE(r1);
  EXPECT_EQ(r1->status, 201);
  EXPECT_EQ(r1->body, "{\"status\":\"OK\",\"message\":\"um\"}");
  for (int i = 0; i < 2; ++i) {
    auto r = client.Delete("/RecebimentoProdutos", "{\"b\":2}", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
  }
  httplib::Client intruder("127.0.0.1", p.port);
  intruder.set_basic_auth("kolbrite", "errada");
  auto r4 = intruder.Put("/x", "{}", "application/json");
  ASSERT_TRUE(r4);
  EXPECT_EQ(r4->status, 401);
  EXPECT_EQ(p.Terminate(), 0);

  QFile rec(record);
  ASSERT_TRUE(rec.open(QIODevice::ReadOnly));
  QList<QByteArray> lines = rec.readAll().trimmed().split('\n');
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith(R"({"method":"POST","path":"/RecebimentoProdutos","headers":[)"))
      << lines[0].data();
  EXPECT_TRUE(lines[0].endsWith(R"("user":"kolbrite","authorized":true,"body":"{\"a\":1}"})"))
      << lines[0].data();
  EXPECT_TRUE(lines[1].contains(R"("method":"DELETE")"));
  EXPECT_TRUE(lines[1].contains(R"("body":"{\"b\":2}")"));
  EXPECT_TRUE(lines[3].contains(R"("authorized":false)"));
  for (const auto& l : lines) {
    EXPECT_FALSE(l.contains("senha-do-teste"));
    EXPECT_FALSE(l.contains("errada"));
  }
}

// The script's words: accept, refuse with the endpoint's reason, 503, a slow accept, and a hang
// that the test releases through the control input with the answer it chooses.
TEST(WebhookEndpointProgram, ScriptWordsAndAHangReleasedThroughTheControlInput) {
  Program p({"--control", "--reply", "accept", "--reply", "refuse recebimento ja faturado", "--reply",
             "unavailable", "--reply", "slow 50", "--reply", "hang"});
  ASSERT_GT(p.port, 0);
  httplib::Client client("127.0.0.1", p.port);
  client.set_read_timeout(120, 0);
  const auto posta = [&] {
    auto r = client.Post("/RecebimentoProdutos", "{}", "application/json");
    EXPECT_TRUE(r);
    return r ? std::make_pair(r->status, r->body) : std::make_pair(0, std::string());
  };
  EXPECT_EQ(posta(), std::make_pair(200, sim::WebhookEndpoint::DefaultReply().body));
  EXPECT_EQ(posta(),
            std::make_pair(200, std::string(R"({"status":"ERRO","message":"recebimento ja faturado"})")));
  EXPECT_EQ(posta(),
            std::make_pair(503, std::string(R"({"status":"Erro","message":"Serviço indisponível"})")));
  EXPECT_EQ(posta(), std::make_pair(200, sim::WebhookEndpoint::DefaultReply().body));
  // The last line answers every further request: each hangs until released.
  std::string gravado;
  int feitos = 4;
  for (const char* resposta : {"refuse depois", "accept"}) {
    auto pendente = std::async(std::launch::async, posta);
    // The request is recorded (standard output) before it is held: the test reads its record.
    ++feitos;
    while (QByteArray::fromStdString(gravado).count("\"method\":\"POST\"") < feitos) {
      ASSERT_TRUE(p.process.waitForReadyRead(60000));
      gravado += p.process.readAll().toStdString();
    }
    EXPECT_EQ(pendente.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // Released until one was held: the command may come just before the request is held.
    while (pendente.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      p.process.write(QByteArray("release ") + resposta + "\n");
      p.process.waitForBytesWritten(5000);
    }
    const auto r = pendente.get();
    EXPECT_EQ(r.first, 200);
    EXPECT_EQ(r.second, std::string(resposta) == "accept" ? sim::WebhookEndpoint::DefaultReply().body
                                                          : R"({"status":"ERRO","message":"depois"})");
  }
  EXPECT_EQ(p.Terminate(), 0);
}

TEST(WebhookEndpointProgram, ServesHttpsWithTheGivenCertificate) {
  QTemporaryDir dir;
  sim::TestCertificate cert = sim::MakeTestCertificate(dir.path().toStdString());
  Program p({"--tls", QString::fromStdString(cert.certFile), QString::fromStdString(cert.keyFile)});
  ASSERT_GT(p.port, 0);
  httplib::SSLClient client("127.0.0.1", p.port);
  client.set_ca_cert_path(cert.certFile.c_str());
  client.enable_server_certificate_verification(true);
  auto r = client.Post("/x", "{}", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, sim::WebhookEndpoint::DefaultReply().body);
  // Records go to standard output after the port line.
  EXPECT_EQ(p.Terminate(), 0);
  EXPECT_TRUE(p.process.readAll().contains(R"("method":"POST","path":"/x")"));
}

}  // namespace
