// The HTTP(S) transport of net::HttpClient, a module of its own: kb_net loads it (and with it
// Qt Network, OpenSSL and what they bring: Kerberos, the proxy library) on the first HTTP client
// made, so that a process that never talks HTTP never loads them.
#include "net/HttpClient.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>
#include <strings.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslKey>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <mutex>

namespace net {

namespace {

// OpenSSL frees its global state in an exit handler of its own, while a thread that did TLS work
// (the request's, or Qt's network thread) may still be releasing its per-thread state: those
// threads are detached, and their last step, after Qt reports them finished, runs at any time
// during the process's exit, on memory the handler has freed. Asked before any other use of
// OpenSSL in the process (this module and the key module load before Qt's TLS backend, and
// nothing else of the process links it), OpenSSL keeps its state until the process is gone.
const bool kOpenSslKeptUntilExit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

// The jar of one call, loaded from and saved back to the client's cookies.
class CookieJar : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::allCookies;
  using QNetworkCookieJar::setAllCookies;
};

QByteArray ToBytes(const std::string& s);

// PKCS#12 bundles made by older tools use algorithms that OpenSSL 3 keeps in its legacy
// provider; loading it (with the default one, which loading any provider would otherwise turn
// off) lets such bundles be read.
void LoadLegacyProvider() {
  static std::once_flag once;
  std::call_once(once, [] {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
  });
}

QSslKey ReadKey(const QByteArray& data, const QByteArray& password) {
  for (QSsl::EncodingFormat format : {QSsl::Pem, QSsl::Der})
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
      QSslKey key(data, algorithm, format, QSsl::PrivateKey, password);
      if (!key.isNull()) return key;
    }
  return {};
}

// Sets the client certificate of tls from the credentials; raises when they cannot be read.
// The system's trusted roots, read once a process: reading and decoding every certificate of
// the system's store costs a third of a second, which each request would pay again.
const QList<QSslCertificate>& SystemCaCertificates() {
  static const QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
  return roots;
}

void ApplyClientCredentials(const TlsClientCredentials& c, QSslConfiguration& tls) {
  if (c.Empty()) return;
  QSslKey key;
  QSslCertificate cert;
  QList<QSslCertificate> chain;
  if (!c.pfx.empty()) {
    LoadLegacyProvider();
    QByteArray bytes = ToBytes(c.pfx);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (!QSslCertificate::importPkcs12(&buffer, &key, &cert, &chain, ToBytes(c.pfxPassword)))
      throw forms::Exception(
          "The PKCS#12 client certificate could not be read (wrong password or damaged file)");
  } else {
    if (!c.certificate.empty()) {
      QByteArray bytes = ToBytes(c.certificate);
      QList<QSslCertificate> certs = QSslCertificate::fromData(bytes, QSsl::Pem);
      if (certs.isEmpty()) certs = QSslCertificate::fromData(bytes, QSsl::Der);
      if (certs.isEmpty()) throw forms::Exception("The client certificate could not be read");
      cert = certs.takeFirst();
      chain = certs;
    }
    if (!c.privateKey.empty()) {
      key = ReadKey(ToBytes(c.privateKey), ToBytes(c.keyPassword));
      if (key.isNull()) throw forms::Exception("The private key of the client certificate could not be read");
    }
  }
  if (!cert.isNull()) tls.setLocalCertificate(cert);
  if (!chain.isEmpty()) tls.setLocalCertificateChain(QList<QSslCertificate>{cert} + chain);
  if (!key.isNull()) tls.setPrivateKey(key);
}

// A TLS alert text of OpenSSL about the client's certificate ("alert bad certificate",
// "alert certificate required", "alert unknown ca", ...).
bool IsClientCertificateAlert(const QString& text) {
  const QString t = text.toLower();
  return t.contains("alert") && (t.contains("certificate") || t.contains("unknown ca"));
}

struct Outcome {
  bool replied = false;
  HttpResponse response;
  std::string error;  // network error text when nothing was replied
  int errorCode = 0;
  NetworkFailure failure = NetworkFailure::Connection;
  std::string credentialError;  // the client credentials could not be read; nothing was sent
};

QByteArray ToBytes(const std::string& s) {
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
std::string ToStd(const QByteArray& b) {
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}
std::string ToStd(const QString& s) {
  return s.toStdString();
}

// Runs one request on its own thread; every Qt object of the call lives and dies there.
class RequestThread : public QThread {
 public:
  RequestThread(const HttpRequest& request, int timeoutMs, const QList<QSslCertificate>& extraCas,
                QList<QNetworkCookie>& cookies)
      : request_(request), deadline_(timeoutMs), extraCas_(extraCas), cookies_(cookies) {}

  Outcome outcome;

 protected:
  void run() override {
    QNetworkAccessManager nam;
    auto* jar = new CookieJar;
    jar->setAllCookies(cookies_);
    nam.setCookieJar(jar);  // the manager owns it

    QNetworkRequest req(QUrl(QString::fromStdString(request_.url)));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto& h : request_.headers) req.setRawHeader(ToBytes(h.name), ToBytes(h.value));
    if (request_.basicAuth) {
      QByteArray credentials = ToBytes(request_.user + ":" + request_.password);
      req.setRawHeader("Authorization", "Basic " + credentials.toBase64());
    }
    if (!extraCas_.isEmpty() || !request_.tls.Empty()) {
      // Server certificates are always verified; the extra roots only widen what is trusted.
      QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
      tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
      if (!extraCas_.isEmpty()) tls.setCaCertificates(SystemCaCertificates() + extraCas_);
      try {
        ApplyClientCredentials(request_.tls, tls);
      } catch (const forms::Exception& e) {
        outcome.credentialError = e.Message();
        return;
      }
      req.setSslConfiguration(tls);
    }
    // Without a configured proxy the request goes direct: the system's proxy lookup would start a
    // resolver thread of its own that can outlive the call and race the process's exit.
    if (request_.proxy.host.empty())
      nam.setProxy(QNetworkProxy::NoProxy);
    else
      nam.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromStdString(request_.proxy.host),
                                 static_cast<quint16>(request_.proxy.port),
                                 QString::fromStdString(request_.proxy.user),
                                 QString::fromStdString(request_.proxy.password)));

    QByteArray verb = ToBytes(request_.method).toUpper();
    QNetworkReply* reply;
    if (verb == "GET")
      reply = nam.get(req);
    else if (verb == "HEAD")
      reply = nam.head(req);
    else
      reply = nam.sendCustomRequest(req, verb, ToBytes(request_.body));

    QStringList tlsErrors;
    QObject::connect(reply, &QNetworkReply::sslErrors, [&](const QList<QSslError>& errors) {
      for (const auto& e : errors) tlsErrors << e.errorString();
    });
    // A body beyond the limit is not read on: the request ends as it arrives.
    bool tooLong = false;
    if (request_.maxResponseBytes > 0)
      QObject::connect(reply, &QNetworkReply::downloadProgress, [&](qint64 received, qint64) {
        if (!tooLong && static_cast<uint64_t>(received) > request_.maxResponseBytes) {
          tooLong = true;
          reply->abort();
        }
      });
    bool timedOut = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      timedOut = true;
      reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(deadline_.remainingTime()));
    if (!reply->isFinished()) loop.exec();
    timer.stop();
    if (!reply->isFinished()) {
      // The loop was quit from outside (the caller gave up waiting): the request timed out.
      timedOut = true;
      reply->abort();
    }

    QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt's errors of the network and the proxy (1 to 199) and a broken protocol (a chunk that
    // never came whole); the others only name an HTTP status the server sent (a 400 is "invalid
    // operation", a 404 "content not found", a 503 "service unavailable").
    const int erro = reply->error();
    const bool falhaDeTransporte =
        erro != QNetworkReply::NoError && (erro < 200 || erro == QNetworkReply::ProtocolFailure);
    if (tooLong) {
      outcome.failure = NetworkFailure::ReplyTooLong;
      outcome.error = "A resposta excede " + std::to_string(request_.maxResponseBytes) + " bytes";
    } else if (!timedOut && status.isValid() && falhaDeTransporte) {
      // The status line came, the rest did not: the body was cut short or the connection failed
      // after the server began to answer (so it may have taken the request).
      outcome.failure = NetworkFailure::ReplyCut;
      outcome.error = "Resposta HTTP " + std::to_string(status.toInt()) + " incompleta (" +
                      std::to_string(reply->bytesAvailable()) +
                      " bytes recebidos): " + ToStd(reply->errorString());
    } else if (!timedOut && status.isValid()) {
      outcome.replied = true;
      outcome.response.status = status.toInt();
      outcome.response.reason =
          ToStd(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
      outcome.response.body = ToStd(reply->readAll());
      for (const auto& pair : reply->rawHeaderPairs())
        outcome.response.headers.push_back({ToStd(pair.first), ToStd(pair.second)});
    } else if (timedOut) {
      outcome.errorCode = 10060;
      outcome.error = "Socket Error # 10060\r\nConnection timed out.";
    } else {
      switch (reply->error()) {
        case QNetworkReply::ConnectionRefusedError:
          outcome.errorCode = 10061;
          outcome.error = "Socket Error # 10061\r\nConnection refused.";
          break;
        case QNetworkReply::HostNotFoundError:
          outcome.errorCode = 11001;
          outcome.error = "Socket Error # 11001\r\nHost not found.";
          break;
        case QNetworkReply::SslHandshakeFailedError:
          // Errors of the verification of the server's chain come through sslErrors; a
          // handshake that fails without them ended at the server: an alert about the
          // certificate this client presented (or did not present).
          outcome.failure = !tlsErrors.isEmpty() ? NetworkFailure::ServerCertificate
                            : IsClientCertificateAlert(reply->errorString())
                                ? NetworkFailure::ClientCertificate
                                : NetworkFailure::Connection;
          outcome.error = "TLS handshake failed: " +
                          ToStd(tlsErrors.isEmpty() ? reply->errorString() : tlsErrors.join("; "));
          break;
        default:
          outcome.error = ToStd(reply->errorString());
          // With TLS 1.3 the server judges the client's certificate after the handshake: its
          // alert closes the connection then.
          if (IsClientCertificateAlert(reply->errorString()))
            outcome.failure = NetworkFailure::ClientCertificate;
      }
    }
    cookies_ = jar->allCookies();
    delete reply;
  }

 private:
  const HttpRequest& request_;
  QDeadlineTimer deadline_;  // the whole call, from its start: setting up counts as well
  const QList<QSslCertificate>& extraCas_;
  QList<QNetworkCookie>& cookies_;
};

}  // namespace

// How long past the request's time-out the caller waits for the request thread.
constexpr int kThreadGraceMs = 5000;

// What one client keeps between its calls.
struct Transport {
  QList<QSslCertificate> extraCas;
  QList<QNetworkCookie> cookies;
};

}  // namespace net

#define KB_EXPORT extern "C" __attribute__((visibility("default")))

KB_EXPORT void* kb_http_new() {
  return new net::Transport;
}

KB_EXPORT void kb_http_free(void* transport) {
  delete static_cast<net::Transport*>(transport);
}

KB_EXPORT void kb_http_add_trusted_cas(void* transport, const std::string* pem) {
  using namespace net;
  QList<QSslCertificate> certs = QSslCertificate::fromData(ToBytes(*pem), QSsl::Pem);
  if (certs.isEmpty()) throw forms::Exception("No certificate found in the trusted CA text");
  static_cast<Transport*>(transport)->extraCas += certs;
}

KB_EXPORT bool kb_http_may_carry_credentials(const std::string* url) {
  const QUrl u(QString::fromStdString(*url));
  if (u.scheme().compare("https", Qt::CaseInsensitive) == 0) return true;
  // Plain HTTP shows the credentials to anyone on the path: only a peer on this machine may get them.
  const QHostAddress host(u.host());
  return u.host().compare("localhost", Qt::CaseInsensitive) == 0 || (!host.isNull() && host.isLoopback());
}

KB_EXPORT void kb_http_exchange(void* transport, const net::HttpRequest* request, int timeoutMs,
                                net::HttpResponse* response) {
  using namespace net;
  auto* state = static_cast<Transport*>(transport);
  RequestThread thread(*request, timeoutMs, state->extraCas, state->cookies);
  thread.start();
  // The request's timer ends it; should the thread still run well past it, its event loop is
  // quit, which ends the request as timed out.
  if (!thread.wait(QDeadlineTimer(static_cast<qint64>(timeoutMs) + kThreadGraceMs))) {
    thread.exit();  // also keeps a loop not entered yet from starting
    thread.wait();  // what follows the loop in the thread does not block
  }
  Outcome& o = thread.outcome;
  if (!o.credentialError.empty()) throw forms::Exception(o.credentialError);
  if (!o.replied) throw ENetworkError(o.error, o.errorCode, o.failure);
  *response = std::move(o.response);
}
