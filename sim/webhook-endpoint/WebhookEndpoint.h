#pragma once
// A webhook endpoint on loopback for tests and the demo: HTTP or HTTPS, an optional basic
// authentication check, every request recorded, replies taken from a script (status, body,
// delay), then a default reply.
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

struct RecordedRequest {
  std::string method;
  std::string path;                                          // with the query string, as sent
  std::vector<std::pair<std::string, std::string>> headers;  // "Authorization" shown without its secret
  std::string body;
  std::string user;         // the user of a basic "Authorization" header, when sent
  bool authorized = false;  // the credentials matched (always true without a check)
  int replyStatus = 0;      // the status of the reply chosen for it (0: none, 401)
  bool taken = false;       // the service kept what it carried (see ScriptedReply::Takes)
  std::string Header(const std::string& name) const;  // case-insensitive; empty when absent
  std::string ToJsonLine() const;                     // one line of JSON, no line break
};

struct ScriptedReply {
  // How a reply is cut short: not at all; after `cutAt` bytes of a body whose Content-Length is
  // the whole body's; after `cutAt` bytes sent as one chunk, without the last chunk; or after
  // `cutAt` bytes of a body without a length (the client reads it whole when the connection
  // closes). Each cut closes the connection.
  enum class Cut { None, Length, Chunked, Close };
  // How the service ends a call it took without a reply reaching the client: it answers (Reply);
  // it closes the connection without a byte once it has read the request (Close: a service that
  // fails after writing the call, a proxy that drops the connection after forwarding it); it
  // resets the connection once it has read the request (Reset); or it answers only once the
  // client has given up waiting and closed the connection (Late: its time-out came first).
  enum class Ending { Reply, Close, Reset, Late };

  int status = 200;
  std::string body;
  int delayMs = 0;
  // Held: no reply until Release says what to answer (or Stop answers 503), as an endpoint that
  // hangs.
  bool hold = false;
  Cut cut = Cut::None;
  size_t cutAt = 0;
  Ending ending = Ending::Reply;
  // A line of a script, either "STATUS DELAY_MS BODY" (the body is the rest of the line, may be
  // empty) or one of the words:
  //   accept [DELAY_MS]     200 {"status":"OK","message":"Recebido"}
  //   refuse [MESSAGE]      200 {"status":"ERRO","message":MESSAGE} ("Recusado" without one)
  //   unavailable           503 {"status":"Erro","message":"Serviço indisponível"}
  //   slow DELAY_MS         accept after DELAY_MS
  //   hang                  held (above)
  //   cut BYTES             the accept reply cut after BYTES of its body (Content-Length whole)
  //   cut-chunked BYTES     the accept reply chunked, cut after BYTES (no last chunk)
  //   cut-close BYTES       the accept reply without a length, cut after BYTES
  //   bad-gateway           502 from a gateway before the service (an HTML page)
  //   gateway-timeout       504 from a gateway whose service did not answer in time
  //   close                 the call taken, the connection closed without a byte of reply
  //   reset                 the call taken, the connection reset after the request was read
  //   late                  the call taken, answered (accept) only once the client has closed
  //                         the connection, its time-out passed
  static ScriptedReply FromLine(const std::string& line);
  static ScriptedReply Accept(int delayMs = 0);
  static ScriptedReply Refuse(const std::string& message);
  static ScriptedReply Unavailable();
  static ScriptedReply Hang();
  static ScriptedReply CutAfter(size_t bytes, Cut how = Cut::Length);
  static ScriptedReply Gateway(int status);
  static ScriptedReply Ends(Ending how);

  // Whether a service that answers so has taken the call (written it before answering, or before
  // the answer was lost on the way): anything but a refusal (4xx, 503, or a body whose status is
  // not "OK"); a call it ends without a reply it took.
  bool Takes() const;
};

class WebhookEndpoint {
 public:
  struct Options {
    std::string host = "127.0.0.1";
    int port = 0;      // 0: a free port
    std::string user;  // empty: no authentication check
    std::string password;
    std::string certFile;  // both set: HTTPS
    std::string keyFile;
    // A call repeating the operation last taken for its document's "id_integracao" is refused
    // with {"status":"ERRO","message":"recebimento ID ja cadastrado"} (an undo: "... ja
    // excluido"), as a service that keeps what it took does; no script reply is used for it.
    bool refuseDuplicates = false;
  };

  WebhookEndpoint();
  explicit WebhookEndpoint(Options options);
  ~WebhookEndpoint();
  WebhookEndpoint(const WebhookEndpoint&) = delete;
  WebhookEndpoint& operator=(const WebhookEndpoint&) = delete;

  // Binds and serves on a thread of its own; returns the port. Throws std::runtime_error.
  int Start();
  // Stops serving; a reply still waiting out its delay is cut short.
  void Stop();

  int Port() const { return port_; }
  std::string BaseUrl() const;  // "http://127.0.0.1:PORT" or "https://..."

  // Replies for the next requests, in order; once used up, the default reply answers.
  void Enqueue(ScriptedReply reply);
  void SetDefaultReply(ScriptedReply reply);

  // Answers every request held now with `reply` (a held reply holds them on), and a request
  // received but not waiting yet as well, and returns how many were waiting.
  int Release(ScriptedReply reply);
  // Requests held now, waiting for Release.
  int Held() const;
  // Waits until at least `count` requests are held; false when `timeoutMs` passed first.
  bool WaitHeld(int count, int timeoutMs) const;

  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();
  // Called for each request as it is recorded (from a server thread).
  void SetRecorder(std::function<void(const RecordedRequest&)> recorder);

  static ScriptedReply DefaultReply();  // 200 {"status":"OK","message":"Recebido"}

 private:
  void Handle(const httplib::Request& req, httplib::Response& res);

  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<HttpServerThread> thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopped_;  // also signals a release and a change of the held count
  mutable std::condition_variable heldChanged_;
  bool stopping_ = false;
  int held_ = 0;
  unsigned releases_ = 0;   // how many releases so far
  ScriptedReply released_;  // what the last release answers
  std::deque<ScriptedReply> script_;
  ScriptedReply default_;
  std::vector<RecordedRequest> requests_;
  std::map<std::string, std::string> taken_;  // id_integracao -> the operation last taken
  std::function<void(const RecordedRequest&)> recorder_;
};

// Makes a self-signed certificate for 127.0.0.1 and localhost with the openssl command:
// DIR/cert.pem and DIR/key.pem. Throws std::runtime_error when openssl fails.
struct TestCertificate {
  std::string certFile;
  std::string keyFile;
};
TestCertificate MakeTestCertificate(const std::string& dir);

}  // namespace sim
