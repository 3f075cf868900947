/*
 * Runs an HTTP or HTTPS server that records requests and answers them with prepared replies,
 * including refusals, stalls and broken connections. Start registers Handle for the served methods
 * and runs the server through thread_. Handle checks the credentials, picks a reply from the
 * script or the default, records the request, and then plays the reply out, with its hold, delay,
 * ending or cut. Tests steer it from other threads, so the script, the record, the held count and
 * the release counter are guarded by mutex_, with two condition variables to wake waiters. Stop
 * wakes waiting handlers before the server is torn down.
 */
#include "webhook-endpoint/WebhookEndpoint.h"

#include <httplib.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "common/Arguments.h"
#include "common/HttpServerThread.h"
#include "net/Json.h"

namespace sim {

namespace {

// Collects six bits per character and emits a byte as soon as eight are there. For "YTpi": Y=24
// and T=19 give 1555 in 12 bits, shifted right by 4 is 97, 'a'; the four bits left over join the
// next character, and the result is "a:b".
std::string Base64Decode(const std::string& in) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  int bits = 0, acc = 0;
  for (char c : in) {
    int v = value(c);
    if (v < 0) break;  // '=' padding or garbage ends the data
    acc = (acc << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // The mask keeps just the eight bits due now; bits already emitted are still in acc above
      // them. Bits left over when the input ends are dropped, so "YQ==" gives the single byte "a".
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return out;
}

// The port of a socket address; -1 when it is not an internet one.
int PortOf(const sockaddr_storage& a) {
  // Ports are stored in network byte order, so they are converted before being compared with the
  // request's.
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

// The descriptor of this process's connection with these ports (the request's), or -1.
int ConnectionOf(int localPort, int remotePort) {
  // The handler is given the ports of its connection but not the descriptor, so the process's open
  // descriptors are searched. This needs a Linux-style /proc.
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int found = -1;
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    // Skips "." and "..", which are not numbers, and the descriptor that this directory scan
    // itself has open.
    if (end == e->d_name || *end != '\0' || fd == dirfd(dir)) continue;
    sockaddr_storage local{}, remote{};
    socklen_t ll = sizeof local, rl = sizeof remote;
    // Files, pipes and listening sockets drop out here: they have no socket name or no peer.
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &ll) != 0 ||
        getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&remote), &rl) != 0)
      continue;
    // The order of the ports matters when the client lives in the same process: its end of the
    // connection has the same two ports swapped, so just the server's end matches.
    if (PortOf(local) == localPort && PortOf(remote) == remotePort) {
      found = static_cast<int>(fd);
      break;
    }
  }
  closedir(dir);
  return found;
}

// Ends the connection under the server's feet: the descriptor then names a socket that was never
// connected, so whatever the server still writes or reads on it fails at once and reaches no one
// (no signal, no byte). With `reset` the peer gets a reset instead of an orderly close.
void Drop(int fd, bool reset) {
  if (fd < 0) return;
  if (reset) {
    // Lingering switched on with a time of zero makes closing the socket send a reset and discard
    // unsent data. It must be set before dup2 below closes the socket.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  sockaddr_storage local{};
  socklen_t ll = sizeof local;
  getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll);
  // The replacement is of the same address family as the connection. If getsockname fails, the
  // zeroed family selects AF_INET.
  const int blank = socket(local.ss_family == AF_INET6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (blank < 0) {
    // Without a replacement socket the connection is at least shut down both ways; the descriptor
    // stays the server's to close.
    shutdown(fd, SHUT_RDWR);
    return;
  }
  // dup2 closes the connection and puts the blank socket under the same number in one step. A
  // plain close would free the number, and another thread could be given it while the server still
  // uses it.
  dup2(blank, fd);
  close(blank);
}

}  // namespace

// Returns the first match in recorded order. An absent header and one with an empty value look the
// same to the caller.
std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& h : headers)
    if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return h.second;
  return {};
}

std::string RecordedRequest::ToJsonLine() const {
  net::JsonValue line = net::JsonValue::Object();
  line.Add("method", method);
  line.Add("path", path);
  // Headers go out as an array of [name, value] pairs, not as an object, so that repeated names
  // and their order survive.
  net::JsonValue hs = net::JsonValue::Array();
  for (const auto& h : headers) {
    net::JsonValue pair = net::JsonValue::Array();
    pair.Push(h.first);
    pair.Push(h.second);
    hs.Push(std::move(pair));
  }
  line.Add("headers", std::move(hs));
  line.Add("reply", replyStatus);
  line.Add("taken", taken);
  line.Add("user", user);
  line.Add("authorized", authorized);
  line.Add("body", body);
  return line.ToString();
}

ScriptedReply ScriptedReply::Accept(int delayMs) {
  // Starts from the built-in reply, not from the one given to SetDefaultReply, so "accept" means
  // the same whatever the endpoint's default is.
  ScriptedReply r = WebhookEndpoint::DefaultReply();
  r.delayMs = delayMs;
  return r;
}

ScriptedReply ScriptedReply::Refuse(const std::string& message) {
  net::JsonValue body = net::JsonValue::Object();
  body.Add("status", "ERRO");
  body.Add("message", message.empty() ? std::string("Recusado") : message);
  // A refusal still travels as HTTP 200; the "status" in the body is what marks it, and Takes
  // reads it from there.
  return {200, body.ToString(), 0, false};
}

ScriptedReply ScriptedReply::Unavailable() {
  return {503, "{\"status\":\"Erro\",\"message\":\"Serviço indisponível\"}", 0, false};
}

ScriptedReply ScriptedReply::Hang() {
  // The status and body left at their defaults are not sent: Handle replaces this reply with the
  // released one, or answers 503 on a stop.
  ScriptedReply r;
  r.hold = true;
  return r;
}

ScriptedReply ScriptedReply::CutAfter(size_t bytes, Cut how) {
  ScriptedReply r = Accept();
  r.cut = how;
  r.cutAt = bytes;
  return r;
}

ScriptedReply ScriptedReply::Gateway(int status) {
  // 504 has its own title; another status is put before "Bad Gateway", so 502 gives "502 Bad
  // Gateway". The body must begin with "<html>", since Handle chooses the content type by that.
  const std::string title = status == 504 ? "504 Gateway Time-out" : std::to_string(status) + " Bad Gateway";
  return {status, "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>",
          0, false};
}

ScriptedReply ScriptedReply::Ends(Ending how) {
  ScriptedReply r = Accept();
  r.ending = how;
  return r;
}

// Decides in order: a held, cut or unanswered call counts as taken whatever its status; then 503
// and 4xx do not; then a 2xx depends on its body. So Accept() is taken by its "OK", and Refuse()
// is not by its "ERRO", though both are 200.
bool ScriptedReply::Takes() const {
  if (hold || cut != Cut::None || ending != Ending::Reply) return true;
  if (status == 503 || (status >= 400 && status < 500)) return false;
  if (status >= 200 && status < 300) {
    try {
      const net::JsonValue v = net::JsonValue::Parse(body);
      const net::JsonValue* s = v.IsObject() ? v.Find("status") : nullptr;
      // A body that is not an object, or has no "status", does not say it refuses, so the call
      // counts as taken.
      return !s || s->Text() == "OK";
    } catch (const std::exception&) {
      // A 2xx whose body is not JSON counts as taken too.
      return true;
    }
  }
  return true;  // a gateway's 502 or 504, a 500: the service may have written it
}

// Reads the line with one cursor, pos, shared by the helpers: word() takes the next
// blank-separated word and rest() what remains. The first word selects a named reply; anything
// else is read as a numeric status. Bad input is reported as std::runtime_error quoting the line.
ScriptedReply ScriptedReply::FromLine(const std::string& line) {
  ScriptedReply r;
  size_t pos = 0;
  auto word = [&]() -> std::string {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    size_t start = pos;
    while (pos < line.size() && line[pos] != ' ') ++pos;
    return line.substr(start, pos - start);
  };
  auto rest = [&]() -> std::string {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    return line.substr(pos);
  };
  auto number = [&](const std::string& text) {
    try {
      size_t used = 0;
      const int n = std::stoi(text, &used);
      // stoi stops at the first character that is not a digit, so "12x" would pass as 12;
      // comparing the count of characters used rejects it. This throw, like stoi's own for no
      // digits or an overflow, is turned into the error below.
      if (used != text.size() || n < 0) throw std::invalid_argument(text);
      return n;
    } catch (const std::exception&) {
      throw std::runtime_error("bad reply line (a number expected): " + line);
    }
  };
  std::string status = word();
  if (status == "accept") {
    const std::string delay = word();
    return Accept(delay.empty() ? 0 : number(delay));
  }
  if (status == "refuse") return Refuse(rest());
  if (status == "unavailable") return Unavailable();
  if (status == "hang") return Hang();
  if (status == "cut" || status == "cut-chunked" || status == "cut-close") {
    const std::string bytes = word();
    if (bytes.empty()) throw std::runtime_error("bad reply line (" + status + " BYTES expected): " + line);
    // number() has already refused negative values, so the conversion to size_t cannot wrap to a
    // huge count.
    return CutAfter(static_cast<size_t>(number(bytes)), status == "cut"           ? Cut::Length
                                                        : status == "cut-chunked" ? Cut::Chunked
                                                                                  : Cut::Close);
  }
  if (status == "close") return Ends(Ending::Close);
  if (status == "reset") return Ends(Ending::Reset);
  if (status == "late") return Ends(Ending::Late);
  if (status == "bad-gateway") return Gateway(502);
  if (status == "gateway-timeout") return Gateway(504);
  if (status == "slow") {
    const std::string delay = word();
    if (delay.empty()) throw std::runtime_error("bad reply line (slow DELAY_MS expected): " + line);
    return Accept(number(delay));
  }
  std::string delay = word();
  try {
    r.status = static_cast<int>(WholeNumber("STATUS", status, 100, 599));
    r.delayMs = delay.empty() ? 0 : static_cast<int>(WholeNumber("DELAY_MS", delay, 0, 600000));
  } catch (const BadArgument& e) {
    throw std::runtime_error("bad reply line (STATUS DELAY_MS BODY expected): " + line + " (" + e.what() +
                             ")");
  }
  // Exactly one blank is skipped, so further blanks belong to the body: "200 0  x" gives the body
  // " x". With "204 0" the cursor is already at the end and the body is empty.
  if (pos < line.size()) ++pos;  // the blank before the body
  r.body = line.substr(pos);
  return r;
}

ScriptedReply WebhookEndpoint::DefaultReply() {
  return ScriptedReply{200, R"({"status":"OK","message":"Recebido"})", 0};
}

WebhookEndpoint::WebhookEndpoint(Options options)
    : options_(std::move(options)), thread_(std::make_unique<HttpServerThread>()), default_(DefaultReply()) {}

WebhookEndpoint::WebhookEndpoint() : WebhookEndpoint(Options()) {}

// Defined here, where the server and thread classes are complete; the header only declares them,
// and destroying the unique_ptr members needs their definitions.
WebhookEndpoint::~WebhookEndpoint() {
  Stop();
}

// The port is 0 until Start has succeeded, so the address is usable only after that.
std::string WebhookEndpoint::BaseUrl() const {
  bool tls = !options_.certFile.empty();
  return std::string(tls ? "https://" : "http://") + options_.host + ":" + std::to_string(port_);
}

// Calling it again while serving changes nothing and returns the same port. A failure leaves
// server_ null, so Start can be tried again.
int WebhookEndpoint::Start() {
  if (server_) return port_;
  if (!options_.certFile.empty() || !options_.keyFile.empty()) {
    auto tls = std::make_unique<httplib::SSLServer>(options_.certFile.c_str(), options_.keyFile.c_str());
    // A certificate or key that cannot be loaded shows up here, before server_ is set.
    if (!tls->is_valid()) throw std::runtime_error("cannot load the certificate or key");
    server_ = std::move(tls);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Patch(".*", handler);
  server_->Delete(".*", handler);
  server_->Options(".*", handler);
  // An idle kept-alive connection is let go after one second, so it does not occupy a server
  // thread for long.
  server_->set_keep_alive_timeout(1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared before serving begins; after an earlier Stop it would still be true, and held or
    // delayed replies would end at once.
    stopping_ = false;
  }
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.host);
  } else {
    port_ = server_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    // server_ doubles as the sign that the endpoint runs, so it is cleared when the port could not
    // be bound.
    server_.reset();
    port_ = 0;
    throw std::runtime_error("cannot listen on " + options_.host);
  }
  thread_->Start(*server_);
  return port_;
}

// The order matters: stopping_ is set under the lock so that no waiter misses it, the waiters are
// woken so that held requests can finish, then the thread is stopped, and last the server it was
// started on is destroyed. port_ keeps its value.
void WebhookEndpoint::Stop() {
  if (!server_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  thread_->Stop();
  server_.reset();
}

void WebhookEndpoint::Enqueue(ScriptedReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.push_back(std::move(reply));
}

void WebhookEndpoint::SetDefaultReply(ScriptedReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  default_ = std::move(reply);
}

// Waiters compare releases_ with the value they noted, so the count must change under the same
// lock as released_. Just the latest reply is kept: a second release before the waiters wake
// replaces the first one's answer.
int WebhookEndpoint::Release(ScriptedReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int released = held_;
  released_ = std::move(reply);
  ++releases_;
  stopped_.notify_all();
  return released;
}

int WebhookEndpoint::Held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

bool WebhookEndpoint::WaitHeld(int count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The count is tested before waiting, so requests already held satisfy it at once. It can fall
  // again as soon as this returns.
  return heldChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return held_ >= count; });
}

std::vector<RecordedRequest> WebhookEndpoint::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Hands out a copy, so the caller can go through it while new requests are being recorded.
  return requests_;
}

void WebhookEndpoint::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Forgets the record alone: the script stays, and so does taken_, so with refuseDuplicates
  // repeated operations are still refused.
  requests_.clear();
}

void WebhookEndpoint::SetRecorder(std::function<void(const RecordedRequest&)> recorder) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Handle copies the recorder under the lock, so a request already being handled may still call
  // the previous one.
  recorder_ = std::move(recorder);
}

// Runs on a server thread, possibly several at once. The reply is chosen and recorded in one
// locked step; the waiting and answering come after it, so the record tells what was chosen, not
// how the exchange ended.
void WebhookEndpoint::Handle(const httplib::Request& req, httplib::Response& res) {
  RecordedRequest rec;
  rec.method = req.method;
  // The target carries the query string, which path lacks.
  rec.path = req.target.empty() ? req.path : req.target;
  rec.body = req.body;
  std::string auth;
  for (const auto& [name, value] : req.headers) {
    if (strcasecmp(name.c_str(), "Authorization") == 0) {
      auth = value;
      size_t blank = value.find(' ');
      rec.headers.emplace_back(name, (blank == std::string::npos ? value : value.substr(0, blank)) + " ***");
    } else if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
               name != "LOCAL_PORT") {
      // REMOTE_ADDR and its three companions are left out because httplib can add them itself; the
      // client did not send them.
      rec.headers.emplace_back(name, value);
    }
  }
  std::string password;
  if (auth.compare(0, 6, "Basic ") == 0) {
    std::string credentials = Base64Decode(auth.substr(6));
    size_t colon = credentials.find(':');
    // The first colon separates, so "a:b:c" is user "a" with password "b:c". Without a colon the
    // whole text is the user and the password stays empty.
    rec.user = credentials.substr(0, colon);
    if (colon != std::string::npos) password = credentials.substr(colon + 1);
  }
  rec.authorized =
      options_.user.empty() || (!auth.empty() && rec.user == options_.user && password == options_.password);

  // The document's key and operation, for a service that refuses what it already took.
  std::string id, operacao;
  // A body that does not parse, or has no "id_integracao", leaves id empty; the request is then
  // neither checked as a duplicate nor noted in taken_.
  if (options_.refuseDuplicates) {
    try {
      const net::JsonValue doc = net::JsonValue::Parse(req.body);
      if (const net::JsonValue* v = doc.IsObject() ? doc.Find("id_integracao") : nullptr) id = v->ToString();
      if (const net::JsonValue* v = doc.IsObject() ? doc.Find("operacao") : nullptr) operacao = v->Text();
    } catch (const std::exception&) {
    }
  }
  ScriptedReply reply;
  unsigned releases = 0;
  std::function<void(const RecordedRequest&)> recorder;
  {
    // One lock covers choosing the reply, updating taken_, recording and noting releases_, so two
    // simultaneous copies of a call cannot both be accepted, and requests_ follows the order in
    // which replies were handed out.
    std::unique_lock<std::mutex> lock(mutex_);
    recorder = recorder_;
    const auto tomada = id.empty() ? taken_.end() : taken_.find(id);
    if (!rec.authorized) {
      rec.replyStatus = 401;
    } else if (tomada != taken_.end() && tomada->second == operacao) {
      // Only a repeat of the last taken operation gets here. After a "delete" is taken, a second
      // "delete" is refused, but a different operation for the same id passes and becomes the one
      // remembered. Neither this refusal nor a 401 uses up a script entry.
      reply = ScriptedReply::Refuse("recebimento " + id +
                                    (operacao == "delete" ? " ja excluido" : " ja cadastrado"));
      rec.replyStatus = reply.status;
    } else {
      if (!script_.empty()) {
        reply = std::move(script_.front());
        script_.pop_front();
      } else {
        reply = default_;
      }
      // Noted when the reply is chosen, before anything is sent: if the reply is cut or lost, the
      // client's retry is refused as a duplicate.
      if (!id.empty() && reply.Takes()) taken_[id] = operacao;
      // A held request is recorded with 0, since its answer is not known yet; a later Release does
      // not change the record.
      rec.replyStatus = reply.hold ? 0 : reply.status;
      rec.taken = reply.Takes();
    }
    requests_.push_back(rec);
    // A release from here on answers this request, even one that comes before it waits.
    releases = releases_;
  }
  // Called without the lock, because mutex_ is not recursive and a recorder may call Enqueue or
  // Release. It runs before any hold or delay, so a test learns of a request while it is still
  // waiting.
  if (recorder) recorder(rec);
  if (!rec.authorized) {
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"webhook\"");
    return;
  }
  // It is a loop because the released reply may itself hold. If releases was noted as 3 and a
  // Release has already made it 4, the wait ends at once; a further hold then needs a fifth.
  while (reply.hold) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++held_;
    heldChanged_.notify_all();
    stopped_.wait(lock, [&] { return stopping_ || releases_ != releases; });
    releases = releases_;
    --held_;
    heldChanged_.notify_all();
    // Stopping wins over a release that arrived at the same time.
    if (stopping_) {
      // The server stops: whoever still waits learns it is unavailable.
      res.status = 503;
      return;
    }
    reply = released_;
  }
  if (reply.delayMs > 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Release signals the same condition variable, but the predicate looks only at stopping_, so a
    // release does not shorten the delay. After a stop the reply is still sent, just earlier.
    stopped_.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return stopping_; });
  }
  if (reply.ending != ScriptedReply::Ending::Reply) {
    const int fd = ConnectionOf(req.local_port, req.remote_port);
    if (reply.ending == ScriptedReply::Ending::Late) {
      // The answer waits for the client to give up (its connection closes) or the server to stop.
      for (;;) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (stopping_) break;
        }
        // Polls in slices of 50 ms so that a stop is noticed soon. Readable data alone does not
        // end the wait; the peer closing, a hang-up or an error does, and so does a connection
        // that was not found.
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        if (fd < 0 || (poll(&p, 1, 50) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))) break;
      }
    }
    // Whatever is answered now reaches no one.
    Drop(fd, reply.ending == ScriptedReply::Ending::Reset);
    res.status = reply.status;
    res.set_content(reply.body, "application/json");
    return;
  }
  res.status = reply.status;
  // rfind with position 0 tests only the beginning of the body, which is how a Gateway page is
  // told from JSON.
  const std::string tipo = reply.body.rfind("<html>", 0) == 0 ? "text/html" : "application/json";
  if (reply.cut == ScriptedReply::Cut::None) {
    if (!reply.body.empty()) res.set_content(reply.body, tipo);
    return;
  }
  // Cut short: the first bytes, then the provider fails and the server drops the connection.
  auto corpo = std::make_shared<std::string>(reply.body.substr(0, std::min(reply.cutAt, reply.body.size())));
  // The providers run after Handle has returned and reply is gone, so they share ownership of the
  // shortened body. cutAt beyond the end was capped to the body's size.
  switch (reply.cut) {
    case ScriptedReply::Cut::Length:
      // Announces the full size but supplies less. With the 36-byte accept body cut at 10, the
      // header says 36, the first call writes 10 bytes, and the next, at offset 10, returns false,
      // which makes the server give up the connection.
      res.set_content_provider(reply.body.size(), tipo,
                               [corpo](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset >= corpo->size()) return false;
                                 return sink.write(corpo->data() + offset, corpo->size() - offset);
                               });
      break;
    case ScriptedReply::Cut::Chunked:
      // Returning false instead of calling done() keeps the final chunk from being sent, so the
      // client can tell that the body is incomplete.
      res.set_chunked_content_provider(tipo, [corpo](size_t offset, httplib::DataSink& sink) {
        if (offset >= corpo->size()) return false;
        return sink.write(corpo->data() + offset, corpo->size() - offset);
      });
      break;
    case ScriptedReply::Cut::Close:
      res.set_content_provider(tipo, [corpo](size_t offset, httplib::DataSink& sink) {
        if (offset < corpo->size()) return sink.write(corpo->data() + offset, corpo->size() - offset);
        // Ends as a success: with no length announced, the end of the connection marks the end of
        // the body, and the client has no sign in HTTP that bytes are missing.
        sink.done();
        return true;
      });
      break;
    case ScriptedReply::Cut::None:
      break;
  }
}

// The directory must already exist. Existing cert.pem and key.pem there are written over.
TestCertificate MakeTestCertificate(const std::string& dir) {
  TestCertificate t{dir + "/cert.pem", dir + "/key.pem"};
  // The key is left without a passphrase (-nodes) so that the server can load it unattended. The
  // alternative names matter because clients check the address they connect to against them.
  std::vector<std::string> args = {"openssl",
                                   "req",
                                   "-x509",
                                   "-newkey",
                                   "ec",
                                   "-pkeyopt",
                                   "ec_paramgen_curve:prime256v1",
                                   "-nodes",
                                   "-keyout",
                                   t.keyFile,
                                   "-out",
                                   t.certFile,
                                   "-days",
                                   "2",
                                   "-subj",
                                   "/CN=127.0.0.1",
                                   "-addext",
                                   "subjectAltName=IP:127.0.0.1,DNS:localhost"};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change or go away before the spawn; the
  // list has to end with a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // Tested in this order because pid is valid only if the spawn succeeded. Waiting also reaps the
  // child, and the files are complete once it has exited with 0.
  if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("openssl could not make the test certificate");
  return t;
}

}  // namespace sim
