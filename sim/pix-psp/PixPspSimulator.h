#pragma once
// A PIX payment service provider on loopback: HTTPS that requires a client certificate signed
// by a given CA (the certificate request service excepted), OAuth client-credentials tokens, and the Central
// Bank PIX API's payload locations (POST/GET /loc), immediate charges (PUT/GET /cob/{txid}) and charges with
// due date (PUT/GET/PATCH /cobv/{txid}) with problem details on errors, plus the certificate request and
// renewal services. Any path prefix is accepted before "/loc", "/cob" and "/cobv", so both the
// production and the sandbox base URLs reach it. Scripted replies stand in for 401s, redirects,
// odd encodings and errors.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace sim {

class HttpServerThread;

struct PixRecordedRequest {
  std::string method;
  std::string path;   // as sent (still percent-encoded), without the query
  std::string query;  // as sent, without "?"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string clientSubject;                          // subject of the client certificate presented, or empty
  std::string Header(const std::string& name) const;  // case-insensitive; empty when absent
  bool HasHeader(const std::string& name) const;
};

struct PixScriptedReply {
  std::string pathContains;  // the reply serves the next request whose path holds this (empty: any)
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  int delayMs = 0;
};

// A PSP that alters its own answer: the request is served as it would be (the charge or location
// made and kept as asked) and the body goes out rewritten.
using PixTamper = std::function<std::string(const std::string& body)>;

// The JSON text with the member at path ("valor.original", "loc.id") set to the JSON value
// given ("\"15.00\"", "0"), or removed when value is empty: for tampered answers.
std::string WithJsonMember(const std::string& json, const std::string& path, const std::string& value);

class PixPspSimulator {
 public:
  struct Options {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string certFile, keyFile;
    // Client certificates must be signed by this CA; every route but the certificate request
    // refuses a connection without one (403). Empty: no client certificate asked for.
    std::string clientCaFile;
    std::string clientId = "kolbrite-client";
    std::string clientSecret = "segredo-de-teste";
    int expiresIn = 3600;    // -1: the token answer has no "expires_in"
    std::string copiaECola;  // "pixCopiaECola" of created charges; empty: left out
  };

  explicit PixPspSimulator(Options options);
  ~PixPspSimulator();
  PixPspSimulator(const PixPspSimulator&) = delete;
  PixPspSimulator& operator=(const PixPspSimulator&) = delete;

  int Start();  // returns the port; throws std::runtime_error
  void Stop();
  int Port() const { return port_; }
  std::string HostPort() const;  // "127.0.0.1:PORT"
  std::string BaseUrl() const;   // "https://127.0.0.1:PORT"

  void Enqueue(PixScriptedReply reply);
  // The same for the next request of that method only.
  void Enqueue(PixScriptedReply reply, std::string method);
  // The next request of that method whose path holds pathContains is answered as usual, its
  // body rewritten by tamper.
  void EnqueueTamper(std::string pathContains, std::string method, PixTamper tamper);
  // Drops the scripted replies no request has taken.
  void ClearScript();
  void SetExpiresIn(int seconds);
  // Marks an immediate charge paid with one PIX payment.
  void ConcluirCobranca(const std::string& txid, const std::string& valor, const std::string& endToEndId,
                        const std::string& horario);
  // Binds a charge to a location, as a PSP does when a charge is created on it.
  void VincularLocation(int64_t id, const std::string& txid);
  std::string CobrancaJson(const std::string& txid) const;  // "" when unknown
  std::string CobrancaVJson(const std::string& txid) const;

  std::vector<PixRecordedRequest> Requests() const;
  void ClearRequests();
  int TokensIssued() const;
  void InvalidateTokens();

 private:
  void Handle(const httplib::Request& req, httplib::Response& res);
  void Route(const PixRecordedRequest& r, httplib::Response& res);

  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<HttpServerThread> thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  // A delayed reply waits on this, so that Stop ends it at once instead of waiting it out.
  std::condition_variable stopped_;
  bool stopping_ = false;
  struct Scripted {
    PixScriptedReply reply;
    std::string method;  // empty: any
    PixTamper tamper;    // set: the usual answer, rewritten
  };
  std::deque<Scripted> script_;
  std::vector<PixRecordedRequest> requests_;
  std::vector<std::string> tokens_;
  int tokensIssued_ = 0;
  int64_t nextLoc_ = 1;
  struct Loc {
    std::string location, tipoCob, criacao, txid;
  };
  std::map<int64_t, Loc> locs_;
  std::map<std::string, std::string> cobs_;   // txid -> JSON
  std::map<std::string, std::string> cobvs_;  // txid -> JSON
};

// gzip data of the bytes, for scripted replies.
std::string Gzip(const std::string& data);

}  // namespace sim
