#pragma once
// A blocking HTTP(S) client. Each call runs its request on a worker thread with its own event
// loop and waits for it, so it behaves the same from the GUI thread, from inside a running event
// loop or before one runs, and the caller's events are not processed while it waits.
// A QCoreApplication (or QApplication) must exist.
#include <memory>
#include <string>
#include <vector>

#include "forms/core/Exception.h"

namespace net {

struct HttpHeader {
  std::string name;
  std::string value;
};

// A TLS client certificate for mutual TLS: a PKCS#12 bundle (DER bytes), or a certificate and
// its private key (each PEM or DER). Contents, not file names.
struct TlsClientCredentials {
  std::string pfx;
  std::string pfxPassword;
  std::string certificate;
  std::string privateKey;
  std::string keyPassword;
  bool Empty() const { return pfx.empty() && certificate.empty() && privateKey.empty(); }
};

// An HTTP proxy; an empty host means a direct connection.
struct HttpProxy {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
};

struct HttpRequest {
  std::string method = "GET";  // GET, POST, PUT, DELETE or any other verb
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;        // sent for every method but GET and HEAD, even when empty
  bool basicAuth = false;  // send "Authorization: Basic" with the first request (https, or a loopback peer)
  std::string user;
  std::string password;
  TlsClientCredentials tls;  // presented only when the server asks for a certificate
  HttpProxy proxy;
  // A reply body longer than this ends the request (ENetworkError); 0: no limit.
  size_t maxResponseBytes = 0;
};

struct HttpResponse {
  int status = 0;
  std::string reason;  // the reason phrase of the status line
  std::string body;
  std::vector<HttpHeader> headers;
  // First header of that name (case-insensitive), or empty.
  std::string Header(const std::string& name) const;
};

// What kept a request from its reply: no connection (refused, time-out, host not found, closed),
// the server's certificate not trusted, the client's certificate refused by the server (its TLS
// alert says so), or the client's certificate or key unreadable, a reply longer than the request
// allows, the request refused by this client before anything was sent (its settings forbid it),
// a reply that began (its status line came) but did not arrive whole (cut inside its body, a
// network error after the status line): the server may have taken the request; or a connection
// that ended without a word from the server at the end of a TLS handshake in which it asked for
// the client's certificate (ClientCertificateOrConnection): the server refused the certificate
// or the connection failed otherwise, and the client cannot tell which (the request may have
// reached the server).
enum class NetworkFailure {
  Connection,
  ServerCertificate,
  ClientCertificate,
  ClientCredentials,
  ReplyTooLong,
  NotSent,
  ReplyCut,
  ClientCertificateOrConnection
};

// Failure to reach the server or to get its reply: refused connection, time-out, TLS failure...
// A refused connection reads "Socket Error # 10061" followed by a line break and the reason,
// a time-out "Socket Error # 10060" in the same form.
class ENetworkError : public forms::Exception {
 public:
  ENetworkError(std::string message, int code, NetworkFailure failure = NetworkFailure::Connection)
      : Exception(std::move(message)), code_(code), failure_(failure) {}
  int Code() const { return code_; }  // 10061 refused, 10060 timed out, 11001 host not found, 0 other
  NetworkFailure Failure() const { return failure_; }
  std::string ClassName() const override { return "ENetworkError"; }

 private:
  int code_;
  NetworkFailure failure_;
};

// The server answered with a status outside 200 to 299.
class EHttpError : public forms::Exception {
 public:
  EHttpError(int status, std::string reason, std::string body)
      : Exception("HTTP/1.1 " + std::to_string(status) + (reason.empty() ? "" : " " + reason)),
        status_(status),
        body_(std::move(body)) {}
  int Status() const { return status_; }
  const std::string& Body() const { return body_; }
  std::string ClassName() const override { return "EHttpError"; }

 private:
  int status_;
  std::string body_;
};

// Whether a request to the URL may carry credentials: HTTPS, or plain HTTP to this machine.
bool MayCarryCredentials(const std::string& url);

// The text with the user information (user:password@) taken out of every URL in it, for
// messages and logs.
std::string WithoutUserInfo(const std::string& text);

class HttpClient {
 public:
  static constexpr int kDefaultTimeoutMs = 30000;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Whole-request limit (connect, send, wait, read); at least 1 ms.
  int TimeoutMs() const { return timeoutMs_; }
  void SetTimeoutMs(int ms) { timeoutMs_ = ms < 1 ? 1 : ms; }

  // Certificates (PEM text, one or more) trusted besides the system's roots; raises
  // forms::Exception when the text holds none.
  void AddTrustedCaCertificates(const std::string& pem);

  // Sends the request and waits for the whole reply. Cookies the server sets are kept for the
  // next calls of this client. Redirects are not followed (a 3xx reply is an HTTP error).
  // Raises EHttpError for a reply outside 2xx, ENetworkError when no whole reply arrives (or
  // nothing was sent: NetworkFailure::NotSent). No message carries the URL's user information.
  HttpResponse Send(const HttpRequest& request);
  // The same exchange, but any reply is returned whatever its status; raises ENetworkError when
  // no reply arrives and forms::Exception when the TLS client credentials cannot be read.
  HttpResponse Exchange(const HttpRequest& request);

 private:
  struct State;
  std::unique_ptr<State> state_;
  int timeoutMs_ = kDefaultTimeoutMs;
};

}  // namespace net
