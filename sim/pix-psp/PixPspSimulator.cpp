#include "pix-psp/PixPspSimulator.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <strings.h>
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <stdexcept>

#include "common/HttpServerThread.h"
#include "net/Json.h"

namespace sim {

using net::JsonValue;

std::string PixRecordedRequest::Header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
  return {};
}

bool PixRecordedRequest::HasHeader(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
  return false;
}

namespace {

std::string Now3339() {
  std::time_t t = std::time(nullptr);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
  return buf;
}

std::string Problem(int status, const std::string& type, const std::string& title, const std::string& detail,
                    const std::vector<std::pair<std::string, std::string>>& violacoes = {}) {
  JsonValue o = JsonValue::Object();
  o.Add("type", "https://pix.bcb.gov.br/api/v2/error/" + type);
  o.Add("title", title);
  o.Add("status", status);
  o.Add("detail", detail);
  o.Add("correlationId", "sim-correlation");
  if (!violacoes.empty()) {
    JsonValue a = JsonValue::Array();
    for (const auto& [prop, razao] : violacoes) {
      JsonValue v = JsonValue::Object();
      v.Add("razao", razao);
      v.Add("propriedade", prop);
      a.Push(std::move(v));
    }
    o.Add("violacoes", std::move(a));
  }
  return o.ToString();
}

void Reply(httplib::Response& res, int status, const std::string& body,
           const std::string& type = "application/json") {
  res.status = status;
  res.set_content(body, type.c_str());
}

void ReplyProblem(httplib::Response& res, int status, const std::string& type, const std::string& title,
                  const std::string& detail, const std::vector<std::pair<std::string, std::string>>& v = {}) {
  Reply(res, status, Problem(status, type, title, detail, v), "application/problem+json");
}

std::string FormValue(const std::string& body, const std::string& name) {
  size_t start = 0;
  while (start <= body.size()) {
    size_t amp = body.find('&', start);
    std::string piece = body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    size_t eq = piece.find('=');
    if (piece.substr(0, eq) == name) return httplib::detail::decode_url(piece.substr(eq + 1), true);
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return {};
}

const JsonValue* Get(const JsonValue& o, const char* name) {
  return o.IsObject() ? o.Find(name) : nullptr;
}
std::string Text(const JsonValue& o, const char* name) {
  const JsonValue* v = Get(o, name);
  return v && v->IsString() ? v->AsString() : std::string();
}

bool IsAmount(const JsonValue* v) {
  static const std::regex amount(R"(^[0-9]{1,10}\.[0-9]{2}$)");
  return v && v->IsString() && std::regex_match(v->AsString(), amount);
}

// Checks of a charge request; the violations found.
std::vector<std::pair<std::string, std::string>> CheckCharge(const JsonValue& b, bool cobv) {
  std::vector<std::pair<std::string, std::string>> v;
  if (Text(b, "chave").empty()) v.push_back({"cob.chave", "chave ausente"});
  const JsonValue* valor = Get(b, "valor");
  if (!valor || !IsAmount(Get(*valor, "original")))
    v.push_back({"cob.valor.original", "valor.original deve ser texto com duas casas decimais"});
  if (valor && !cobv) {
    if (const JsonValue* m = Get(*valor, "modalidadeAlteracao");
        m && (m->kind() != JsonValue::Kind::Integer || (m->AsInteger() != 0 && m->AsInteger() != 1)))
      v.push_back({"cob.valor.modalidadeAlteracao", "modalidadeAlteracao deve ser 0 ou 1"});
  }
  if (valor && cobv)
    for (const char* part : {"multa", "juros", "abatimento", "desconto"})
      if (const JsonValue* p = Get(*valor, part)) {
        const JsonValue* m = Get(*p, "modalidade");
        if (!m || m->AsInteger() < 1)
          v.push_back({std::string("cobv.valor.") + part + ".modalidade", "modalidade inválida"});
        const JsonValue* perc = Get(*p, "valorPerc");
        if (perc && !IsAmount(perc))
          v.push_back({std::string("cobv.valor.") + part + ".valorPerc", "valorPerc inválido"});
        if (const JsonValue* list = Get(*p, "descontoDataFixa"))
          for (const auto& e : list->Items())
            if (!IsAmount(Get(e, "valorPerc")) || Text(e, "data").size() != 10)
              v.push_back({"cobv.valor.desconto.descontoDataFixa", "entrada inválida"});
      }
  const JsonValue* devedor = Get(b, "devedor");
  if (devedor) {
    bool doc = !Text(*devedor, "cpf").empty() || !Text(*devedor, "cnpj").empty();
    if (!Text(*devedor, "nome").empty() && !doc) v.push_back({"cob.devedor", "nome sem cpf nem cnpj"});
  }
  if (cobv) {
    const JsonValue* cal = Get(b, "calendario");
    static const std::regex date(R"(^[0-9]{4}-[0-9]{2}-[0-9]{2}$)");
    if (!cal || !std::regex_match(Text(*cal, "dataDeVencimento"), date))
      v.push_back({"cobv.calendario.dataDeVencimento", "data de vencimento ausente"});
    if (!devedor || Text(*devedor, "nome").empty())
      v.push_back({"cobv.devedor", "devedor obrigatório em cobrança com vencimento"});
  }
  return v;
}

}  // namespace

std::string Gzip(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

namespace {

// A member replaced (or added) in a JSON object.
JsonValue With(const JsonValue& o, const std::string& name, JsonValue value) {
  JsonValue out = JsonValue::Object();
  bool done = false;
  for (const auto& [n, v] : o.Members()) {
    if (n == name) {
      if (!done) out.Add(n, value);
      done = true;
    } else {
      out.Add(n, v);
    }
  }
  if (!done) out.Add(name, std::move(value));
  return out;
}

}  // namespace

std::string WithJsonMember(const std::string& json, const std::string& path, const std::string& value) {
  std::function<JsonValue(const JsonValue&, const std::string&)> set = [&](const JsonValue& o,
                                                                           const std::string& rest) {
    const size_t dot = rest.find('.');
    const std::string name = rest.substr(0, dot);
    if (dot != std::string::npos) {
      const JsonValue* inner = Get(o, name.c_str());
      return With(o, name, set(inner ? *inner : JsonValue::Object(), rest.substr(dot + 1)));
    }
    if (!value.empty()) return With(o, name, JsonValue::Parse(value));
    JsonValue out = JsonValue::Object();
    for (const auto& [n, v] : o.Members())
      if (n != name) out.Add(n, v);
    return out;
  };
  return set(JsonValue::Parse(json), path).ToString();
}

PixPspSimulator::PixPspSimulator(Options options)
    : options_(std::move(options)), thread_(std::make_unique<HttpServerThread>()) {}
PixPspSimulator::~PixPspSimulator() {
  Stop();
}

std::string PixPspSimulator::HostPort() const {
  return options_.host + ":" + std::to_string(port_);
}
std::string PixPspSimulator::BaseUrl() const {
  return "https://" + HostPort();
}

int PixPspSimulator::Start() {
  std::unique_ptr<httplib::SSLServer> server;
  if (options_.clientCaFile.empty()) {
    server = std::make_unique<httplib::SSLServer>(options_.certFile.c_str(), options_.keyFile.c_str());
  } else {
    // The handshake asks for a client certificate and refuses one the CA did not sign; a
    // connection without one still opens, so that the certificate request service (which a
    // client without a certificate calls) answers, and every other route refuses it.
    server = std::make_unique<httplib::SSLServer>([this](SSL_CTX& ctx) {
      if (SSL_CTX_use_certificate_chain_file(&ctx, options_.certFile.c_str()) != 1 ||
          SSL_CTX_use_PrivateKey_file(&ctx, options_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
          SSL_CTX_load_verify_locations(&ctx, options_.clientCaFile.c_str(), nullptr) != 1)
        return false;
      SSL_CTX_set_client_CA_list(&ctx, SSL_load_client_CA_file(options_.clientCaFile.c_str()));
      SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER, nullptr);
      return true;
    });
  }
  if (!server->is_valid()) throw std::runtime_error("PIX PSP simulator: certificate or key not usable");
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
  server->Get(".*", handler);
  server->Post(".*", handler);
  server->Put(".*", handler);
  server->Patch(".*", handler);
  server->Delete(".*", handler);
  server->set_read_timeout(5, 0);
  port_ = options_.port ? (server->bind_to_port(options_.host.c_str(), options_.port) ? options_.port : -1)
                        : server->bind_to_any_port(options_.host.c_str());
  if (port_ <= 0) throw std::runtime_error("PIX PSP simulator: cannot bind " + options_.host);
  server_ = std::move(server);
  thread_->Start(*server_);
  return port_;
}

void PixPspSimulator::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  thread_->Stop();
  server_.reset();
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = false;
}

void PixPspSimulator::Enqueue(PixScriptedReply reply) {
  Enqueue(std::move(reply), {});
}

void PixPspSimulator::ClearScript() {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.clear();
}

void PixPspSimulator::Enqueue(PixScriptedReply reply, std::string method) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.push_back({std::move(reply), std::move(method), nullptr});
}

void PixPspSimulator::EnqueueTamper(std::string pathContains, std::string method, PixTamper tamper) {
  std::lock_guard<std::mutex> lock(mutex_);
  PixScriptedReply reply;
  reply.pathContains = std::move(pathContains);
  script_.push_back({std::move(reply), std::move(method), std::move(tamper)});
}

void PixPspSimulator::SetExpiresIn(int seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  options_.expiresIn = seconds;
}

std::vector<PixRecordedRequest> PixPspSimulator::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void PixPspSimulator::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

int PixPspSimulator::TokensIssued() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tokensIssued_;
}

void PixPspSimulator::InvalidateTokens() {
  std::lock_guard<std::mutex> lock(mutex_);
  tokens_.clear();
}

std::string PixPspSimulator::CobrancaJson(const std::string& txid) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cobs_.find(txid);
  return it == cobs_.end() ? std::string() : it->second;
}

std::string PixPspSimulator::CobrancaVJson(const std::string& txid) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cobvs_.find(txid);
  return it == cobvs_.end() ? std::string() : it->second;
}

void PixPspSimulator::ConcluirCobranca(const std::string& txid, const std::string& valor,
                                       const std::string& e2e, const std::string& horario) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cobs_.find(txid);
  if (it == cobs_.end()) return;
  JsonValue cob = JsonValue::Parse(it->second);
  JsonValue pix = JsonValue::Object();
  pix.Add("endToEndId", e2e);
  pix.Add("txid", txid);
  pix.Add("valor", valor);
  pix.Add("horario", horario);
  JsonValue list = JsonValue::Array();
  list.Push(std::move(pix));
  cob = With(cob, "status", "CONCLUIDA");
  cob = With(cob, "pix", std::move(list));
  it->second = cob.ToString();
}

void PixPspSimulator::VincularLocation(int64_t id, const std::string& txid) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = locs_.find(id);
  if (it != locs_.end()) it->second.txid = txid;
}

void PixPspSimulator::Handle(const httplib::Request& req, httplib::Response& res) {
  PixRecordedRequest r;
  r.method = req.method;
  size_t q = req.target.find('?');
  r.path = req.target.substr(0, q);  // as sent, still encoded
  if (q != std::string::npos) r.query = req.target.substr(q + 1);
  for (const auto& [n, v] : req.headers) r.headers.push_back({n, v});
  r.body = req.body;
  if (req.ssl) {
    if (X509* cert = SSL_get1_peer_certificate(req.ssl)) {
      char buf[512];
      X509_NAME_oneline(X509_get_subject_name(cert), buf, sizeof buf);
      r.clientSubject = buf;
      X509_free(cert);
    }
  }
  PixScriptedReply scripted;
  PixTamper tamper;
  bool haveScript = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(r);
    for (auto it = script_.begin(); it != script_.end(); ++it)
      if ((it->reply.pathContains.empty() || r.path.find(it->reply.pathContains) != std::string::npos) &&
          (it->method.empty() || it->method == r.method)) {
        scripted = it->reply;
        tamper = it->tamper;
        script_.erase(it);
        haveScript = true;
        break;
      }
  }
  if (tamper) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Route(r, res);
    }
    res.body = tamper(res.body);
    return;
  }
  if (haveScript) {
    if (scripted.delayMs) {
      std::unique_lock<std::mutex> lock(mutex_);
      stopped_.wait_for(lock, std::chrono::milliseconds(scripted.delayMs), [this] { return stopping_; });
    }
    res.status = scripted.status;
    for (const auto& [n, v] : scripted.headers) res.set_header(n, v);
    if (!scripted.body.empty() || !scripted.contentType.empty())
      res.set_content(scripted.body, scripted.contentType.c_str());
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  Route(r, res);
}

void PixPspSimulator::Route(const PixRecordedRequest& r, httplib::Response& res) {
  static const std::regex token(R"((/as/token\.oauth2|/api/jwt)$)");
  static const std::regex cert(R"(/certificado/(solicitacao|renovacao)$)");
  static const std::regex loc(R"(^(.*)/loc(?:/([^/]+))?$)");
  static const std::regex cob(R"(^(.*)/(cob|cobv)/([^/]+)$)");
  std::smatch m;

  if (!options_.clientCaFile.empty() && r.clientSubject.empty() &&
      r.path.find("/solicitacao") == std::string::npos)
    return ReplyProblem(res, 403, "AcessoNegado", "Acesso Negado", "Certificado do cliente exigido");

  if (std::regex_search(r.path, token)) {
    if (r.method != "POST")
      return ReplyProblem(res, 405, "MetodoNaoPermitido", "Método não permitido", r.method);
    if (FormValue(r.body, "grant_type") != "client_credentials" ||
        FormValue(r.body, "client_id") != options_.clientId ||
        FormValue(r.body, "client_secret") != options_.clientSecret)
      return ReplyProblem(res, 401, "AcessoNegado", "Acesso Negado", "Credenciais inválidas");
    std::string t = "tok-" + std::to_string(++tokensIssued_) + "-" + std::to_string(std::rand());
    tokens_.push_back(t);
    JsonValue o = JsonValue::Object();
    o.Add("access_token", t);
    o.Add("token_type", "Bearer");
    if (options_.expiresIn >= 0) o.Add("expires_in", options_.expiresIn);
    o.Add("refresh_token", "refresh-" + t);
    o.Add("scope", "cob.write cob.read cobv.write cobv.read payloadlocation.write payloadlocation.read");
    return Reply(res, 200, o.ToString());
  }

  // Everything else needs a token issued here.
  std::string auth = r.Header("Authorization");
  bool bearer = auth.size() > 7 && strncasecmp(auth.c_str(), "Bearer ", 7) == 0;
  bool valid = false;
  if (bearer)
    for (const auto& t : tokens_)
      if (t == auth.substr(7)) valid = true;

  if (std::regex_search(r.path, m, cert)) {
    if (!valid && !bearer) return ReplyProblem(res, 401, "AcessoNegado", "Acesso Negado", "Token ausente");
    std::string subject;
    BIO* bio = BIO_new_mem_buf(r.body.data(), static_cast<int>(r.body.size()));
    if (X509_REQ* req = PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr)) {
      char buf[512];
      X509_NAME_oneline(X509_REQ_get_subject_name(req), buf, sizeof buf);
      subject = buf;
      EVP_PKEY* key = X509_REQ_get_pubkey(req);
      bool ok = key && X509_REQ_verify(req, key) == 1;
      EVP_PKEY_free(key);
      X509_REQ_free(req);
      if (!ok) subject.clear();
    }
    BIO_free(bio);
    if (subject.empty())
      return ReplyProblem(res, 400, "CsrInvalido", "CSR inválido", "CSR ausente ou não assinado");
    return Reply(res, 200, "Certificado " + std::string(m[1]) + "\nSubject: " + subject + "\n", "text/plain");
  }

  if (!valid) return ReplyProblem(res, 401, "AcessoNegado", "Acesso Negado", "Token inválido ou ausente");

  // The sandbox's simulated status.
  static const std::regex statusCode(R"((?:^|&)status_code=([0-9]{3}))");
  std::smatch sm;
  if (std::regex_search(r.query, sm, statusCode)) {
    int st = std::stoi(sm[1]);
    return ReplyProblem(res, st, "Simulado", "Status simulado", "status_code " + std::string(sm[1]));
  }

  auto locJson = [&](int64_t id, const Loc& l) {
    JsonValue o = JsonValue::Object();
    o.Add("id", id);
    o.Add("location", l.location);
    o.Add("tipoCob", l.tipoCob);
    o.Add("criacao", l.criacao);
    if (!l.txid.empty()) o.Add("txid", l.txid);
    return o;
  };
  auto newLoc = [&](const std::string& tipo) {
    int64_t id = nextLoc_++;
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "%08x-0000-4000-8000-%012llx", static_cast<unsigned>(port_),
                  static_cast<long long>(id));
    locs_[id] = Loc{HostPort() + "/qr/v2/" + uuid, tipo, Now3339(), ""};
    return id;
  };

  if (std::regex_match(r.path, m, loc)) {
    std::string idText = m[2];
    if (r.method == "POST" && idText.empty()) {
      std::string tipo = "cob";
      try {
        JsonValue b = JsonValue::Parse(r.body);
        if (!Text(b, "tipoCob").empty()) tipo = Text(b, "tipoCob");
      } catch (const std::exception&) {
        return ReplyProblem(res, 400, "PayloadLocationOperacaoInvalida", "Requisição inválida",
                            "JSON inválido");
      }
      if (tipo != "cob" && tipo != "cobv")
        return ReplyProblem(res, 400, "PayloadLocationOperacaoInvalida", "Requisição inválida",
                            "tipoCob inválido", {{"tipoCob", "deve ser cob ou cobv"}});
      int64_t id = newLoc(tipo);
      return Reply(res, 201, locJson(id, locs_[id]).ToString());
    }
    if (r.method == "GET" && !idText.empty()) {
      std::string decoded = httplib::detail::decode_url(idText, false);
      int64_t id = std::atoll(decoded.c_str());
      auto it = locs_.find(id);
      if (it == locs_.end() || std::to_string(id) != decoded)
        return ReplyProblem(res, 404, "PayloadLocationNaoEncontrado", "Location não encontrada",
                            "Location " + decoded + " não encontrada");
      return Reply(res, 200, locJson(id, it->second).ToString());
    }
    return ReplyProblem(res, 405, "MetodoNaoPermitido", "Método não permitido", r.method);
  }

  if (std::regex_match(r.path, m, cob)) {
    bool cobv = m[2] == "cobv";
    std::string txid = m[3];
    auto& store = cobv ? cobvs_ : cobs_;
    static const std::regex txidRule(R"(^[a-zA-Z0-9]{26,35}$)");
    if (r.method == "PUT") {
      if (!std::regex_match(txid, txidRule))
        return ReplyProblem(res, 400, "CobOperacaoInvalida", "Cobrança inválida", "txid inválido",
                            {{"txid", "26 a 35 letras e dígitos"}});
      if (store.count(txid))
        return ReplyProblem(res, 400, "CobOperacaoInvalida", "Cobrança inválida", "txid em uso");
      JsonValue b;
      try {
        b = JsonValue::Parse(r.body);
      } catch (const std::exception&) {
        return ReplyProblem(res, 400, "CobOperacaoInvalida", "Cobrança inválida", "JSON inválido");
      }
      auto violacoes = CheckCharge(b, cobv);
      if (!violacoes.empty())
        return ReplyProblem(res, 400, "CobOperacaoInvalida", "Cobrança inválida",
                            "A requisição que busca alterar ou criar uma cobrança não respeita o schema",
                            violacoes);
      int64_t id = newLoc(cobv ? "cobv" : "cob");
      locs_[id].txid = txid;
      JsonValue cal = JsonValue::Object();
      cal.Add("criacao", Now3339());
      if (const JsonValue* c = Get(b, "calendario"))
        for (const auto& [n, v] : c->Members()) cal.Add(n, v);
      if (!cobv && !Get(cal, "expiracao")) cal.Add("expiracao", 86400);
      JsonValue o = JsonValue::Object();
      o.Add("calendario", std::move(cal));
      o.Add("txid", txid);
      o.Add("revisao", 0);
      o.Add("loc", locJson(id, locs_[id]));
      o.Add("location", locs_[id].location);
      o.Add("status", "ATIVA");
      if (const JsonValue* d = Get(b, "devedor")) o.Add("devedor", *d);
      o.Add("valor", *Get(b, "valor"));
      o.Add("chave", Text(b, "chave"));
      if (!Text(b, "solicitacaoPagador").empty()) o.Add("solicitacaoPagador", Text(b, "solicitacaoPagador"));
      if (!options_.copiaECola.empty()) o.Add("pixCopiaECola", options_.copiaECola);
      store[txid] = o.ToString();
      return Reply(res, 201, store[txid]);
    }
    auto it = store.find(txid);
    if (it == store.end())
      return ReplyProblem(res, 404, cobv ? "CobVNaoEncontrado" : "CobNaoEncontrado",
                          "Cobrança não encontrada", "Nenhuma cobrança encontrada para o txid " + txid);
    if (r.method == "GET") return Reply(res, 200, it->second);
    if (r.method == "PATCH") {
      const std::string invalida = cobv ? "CobVOperacaoInvalida" : "CobOperacaoInvalida";
      JsonValue b;
      try {
        b = JsonValue::Parse(r.body);
      } catch (const std::exception&) {
        return ReplyProblem(res, 400, invalida, "Cobrança inválida", "JSON inválido");
      }
      JsonValue cur = JsonValue::Parse(it->second);
      std::string status = Text(b, "status");
      if (!status.empty()) {
        if (status != "REMOVIDA_PELO_USUARIO_RECEBEDOR")
          return ReplyProblem(res, 400, invalida, "Cobrança inválida", "status inválido");
        if (Text(cur, "status") != "ATIVA")
          return ReplyProblem(res, 400, invalida, "Cobrança inválida",
                              "A cobrança não está ATIVA: " + Text(cur, "status"));
        cur = With(cur, "status", status);
      }
      const JsonValue* rev = Get(cur, "revisao");
      cur = With(cur, "revisao", static_cast<int64_t>((rev ? rev->AsInteger() : 0) + 1));
      it->second = cur.ToString();
      return Reply(res, 200, it->second);
    }
    return ReplyProblem(res, 405, "MetodoNaoPermitido", "Método não permitido", r.method);
  }
  ReplyProblem(res, 404, "NaoEncontrado", "Não encontrado", r.path);
}

}  // namespace sim
