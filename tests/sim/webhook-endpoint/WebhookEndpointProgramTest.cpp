#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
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

// The words of a broken or gateway's answer, taken through the control input (each command
// acknowledged before the request goes), and a service that refuses the duplicate of what it
// took: the same operation of the same reception again, whatever the reply in line.
TEST(WebhookEndpointProgram, CutRepliesGatewaysAndDuplicatesRefused) {
  QTemporaryDir dir;
  const QString record = dir.filePath("requests.jsonl");
  Program p({"--control", "--record", record, "--refuse-duplicates"});
  ASSERT_GT(p.port, 0);
  const auto resposta = [&](const char* linha) {
    p.process.write(QByteArray(linha) + "\n");
    EXPECT_TRUE(p.process.waitForBytesWritten(60000));
    while (!p.process.canReadLine())
      if (!p.process.waitForReadyRead(60000)) return std::string("(none)");
    return p.process.readLine().trimmed().toStdString();
  };
  const auto comando = [&](const char* linha) { EXPECT_EQ(resposta(linha), "ok") << linha; };
  httplib::Client client("127.0.0.1", p.port);
  client.set_read_timeout(120, 0);
  const std::string aceita = sim::WebhookEndpoint::DefaultReply().body;
  // Cut after 20 bytes: with its length declared, chunked, or delimited by the connection's end.
  comando("reply cut 20");
  auto r = client.Post("/r", "{}", "application/json");
  EXPECT_FALSE(r) << "a body shorter than its length is no reply";
  comando("reply cut-chunked 20");
  r = client.Post("/r", "{}", "application/json");
  EXPECT_FALSE(r) << "chunks without their last one are no reply";
  comando("reply cut-close 20");
  r = client.Post("/r", "{}", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, aceita.substr(0, 20));
  EXPECT_FALSE(r->has_header("Content-Length"));
  comando("reply bad-gateway");
  comando("reply gateway-timeout");
  comando("reply cut 5");
  for (int status : {502, 504}) {
    r = client.Post("/r", "{}", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status);
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/html");
    EXPECT_NE(r->body.find(std::to_string(status)), std::string::npos) << r->body;
  }
  // The cut reply took the insert of reception 1 (the service may have written it before the
  // connection broke): its repetition is refused, and so is the next one, while a delete of it
  // and another reception's insert are taken.
  const std::string insere = R"({"id_integracao":1,"operacao":"insert"})";
  EXPECT_FALSE(client.Post("/r", insere, "application/json"));
  comando("default accept");
  for (const auto& [corpo, esperado] : std::vector<std::pair<std::string, std::string>>{
           {insere, R"({"status":"ERRO","message":"recebimento 1 ja cadastrado"})"},
           {insere, R"({"status":"ERRO","message":"recebimento 1 ja cadastrado"})"},
           {R"({"id_integracao":2,"operacao":"insert"})", aceita},
           {R"({"id_integracao":1,"operacao":"delete"})", aceita},
           {R"({"id_integracao":1,"operacao":"delete"})",
            R"({"status":"ERRO","message":"recebimento 1 ja excluido"})"},
           {insere, aceita}}) {
    r = client.Post("/r", corpo, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, esperado) << corpo;
  }
  EXPECT_EQ(resposta("reply nonsense"), "error");
  EXPECT_EQ(p.Terminate(), 0);
  QFile rec(record);
  ASSERT_TRUE(rec.open(QIODevice::ReadOnly));
  const QList<QByteArray> linhas = rec.readAll().trimmed().split('\n');
  EXPECT_EQ(linhas.size(), 12);
  // Each record says what the request was answered and whether the service kept it: a cut accept
  // and a call a gateway answered were kept (the service behind it may have written it), a refused
  // duplicate was not.
  const char* const desfechos[] = {"200 true",  "200 true",  "200 true", "502 true", "504 true",  "200 true",
                                   "200 false", "200 false", "200 true", "200 true", "200 false", "200 true"};
  static const QRegularExpression desfecho(R"("reply":(\d+),"taken":(true|false),)");
  for (int i = 0; i < linhas.size() && i < 12; ++i) {
    const auto m = desfecho.match(QString::fromUtf8(linhas[i]));
    EXPECT_EQ(m.hasMatch() ? (m.captured(1) + " " + m.captured(2)).toStdString() : linhas[i].toStdString(),
              desfechos[i])
        << "request " << i + 1;
  }
}

// A service that takes the call and ends the connection without a reply: closed without a byte,
// reset, or answered only once the client has given up (here: shut its side of the connection).
// Each was taken, so the next call repeating it is refused as a duplicate.
TEST(WebhookEndpointProgram, CallsTakenWithoutAReplyAndTheirDuplicatesRefused) {
  QTemporaryDir dir;
  const QString record = dir.filePath("requests.jsonl");
  Program p({"--control", "--record", record, "--refuse-duplicates"});
  ASSERT_GT(p.port, 0);
  const auto comando = [&](const std::string& linha) {
    p.process.write(QByteArray::fromStdString(linha) + "\n");
    EXPECT_TRUE(p.process.waitForBytesWritten(60000));
    while (!p.process.canReadLine())
      if (!p.process.waitForReadyRead(60000)) return;
    EXPECT_EQ(p.process.readLine().trimmed().toStdString(), "ok") << linha;
  };
  const auto registrados = [&] {
    QFile rec(record);
    if (!rec.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(rec.readAll().count('\n'));
  };
  enum class Fim { Eof, Reset };
  const struct {
    const char* palavra;
    Fim fim;
    bool clienteDesiste;  // the client gives up (shuts its side) once the request is recorded
  } casos[] = {{"close", Fim::Eof, false}, {"reset", Fim::Reset, false}, {"late", Fim::Eof, true}};
  int id = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.palavra);
    ++id;
    comando(std::string("reply ") + c.palavra);
    const std::string corpo = R"({"id_integracao":)" + std::to_string(id) + R"(,"operacao":"insert"})";
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(p.port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::string pedido =
        "POST /r HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
    const int antes = registrados();
    ASSERT_EQ(::send(s, pedido.data(), pedido.size(), MSG_NOSIGNAL), static_cast<ssize_t>(pedido.size()));
    if (c.clienteDesiste) {
      // Once the service has the request, the client stops waiting.
      EXPECT_TRUE(QTest::qWaitFor([&] { return registrados() > antes; }, 60000));
      ::shutdown(s, SHUT_WR);
    }
    char buf[256];
    ssize_t n;
    std::string lido;
    while ((n = ::recv(s, buf, sizeof buf, 0)) > 0) lido.append(buf, static_cast<size_t>(n));
    const int erro = n < 0 ? errno : 0;
    ::close(s);
    EXPECT_EQ(lido, "") << "no byte of a reply";
    EXPECT_EQ(erro, c.fim == Fim::Reset ? ECONNRESET : 0) << std::strerror(erro);
    // The service kept it: the same call again is a duplicate.
    httplib::Client client("127.0.0.1", p.port);
    client.set_read_timeout(120, 0);
    const auto r = client.Post("/r", corpo, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body,
              R"({"status":"ERRO","message":"recebimento )" + std::to_string(id) + R"( ja cadastrado"})");
  }
  EXPECT_EQ(p.Terminate(), 0);
  QFile rec(record);
  ASSERT_TRUE(rec.open(QIODevice::ReadOnly));
  const QList<QByteArray> linhas = rec.readAll().trimmed().split('\n');
  ASSERT_EQ(linhas.size(), 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(linhas[i].contains(R"("taken":true)"), i % 2 == 0) << linhas[i].toStdString();
}

}  // namespace
