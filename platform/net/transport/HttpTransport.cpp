// The HTTP(S) transport of net::HttpClient, a module of its own: kb_net loads it (and with it
// libcurl, OpenSSL and what they bring: Kerberos, LDAP, SSH, HTTP/2) on the first HTTP client
// made, so that a process that never talks HTTP never loads them.
//
// Each request goes out once, on a connection opened for it and closed after it. A request
// whose connection ends before the whole answer came is not sent again here: the server may
// have taken it (a service that failed after writing it, a proxy that dropped the connection
// after forwarding it), and only the caller can tell whether a second one is safe. libcurl sends
// a request again by itself only on a connection it reused that died before any answer; a fresh
// connection that is never reused rules that out.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/HttpClient.h"

namespace net {

namespace {

// OpenSSL frees its global state in an exit handler of its own, while a thread that did TLS work
// (the caller's, or the wait sign's worker) may still be releasing its per-thread state: its last
// step can run at any time during the process's exit, on memory the handler has freed. Asked
// before any other use of OpenSSL in the process (this module and the key module load before
// libcurl initialises it), OpenSSL keeps its state until the process is gone.
const bool kOpenSslKeptUntilExit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

void InitCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

BioPtr MemoryBio(const std::string& bytes) {
  return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// Every PEM certificate of a text, in order.
std::vector<X509Ptr> PemCertificates(const std::string& text) {
  std::vector<X509Ptr> out;
  BioPtr bio = MemoryBio(text);
  while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) out.emplace_back(x);
  ERR_clear_error();
  return out;
}

// The client's certificate, its chain and its key, read before anything is sent.
struct ClientIdentity {
  X509Ptr certificate;
  std::vector<X509Ptr> chain;
  KeyPtr key;
};

int PasswordCallback(char* buf, int size, int, void* userdata) {
  const std::string& password = *static_cast<const std::string*>(userdata);
  const int n = static_cast<int>(std::min<size_t>(password.size(), static_cast<size_t>(size)));
  std::memcpy(buf, password.data(), static_cast<size_t>(n));
  return n;
}

KeyPtr ReadKey(const std::string& data, const std::string& password) {
  std::string pw = password;
  {
    BioPtr bio = MemoryBio(data);
    if (EVP_PKEY* k = PEM_read_bio_PrivateKey(bio.get(), nullptr, PasswordCallback, &pw)) return KeyPtr(k);
  }
  {
    BioPtr bio = MemoryBio(data);
    if (EVP_PKEY* k = d2i_PKCS8PrivateKey_bio(bio.get(), nullptr, PasswordCallback, &pw)) return KeyPtr(k);
  }
  {
    BioPtr bio = MemoryBio(data);
    if (EVP_PKEY* k = d2i_PrivateKey_bio(bio.get(), nullptr)) return KeyPtr(k);
  }
  ERR_clear_error();
  return nullptr;
}

// Reads the credentials; raises forms::Exception when they cannot be read.
std::unique_ptr<ClientIdentity> ReadClientIdentity(const TlsClientCredentials& c) {
  if (c.Empty()) return nullptr;
  auto id = std::make_unique<ClientIdentity>();
  if (!c.pfx.empty()) {
    LoadLegacyProvider();
    BioPtr bio = MemoryBio(c.pfx);
    PKCS12* p12 = d2i_PKCS12_bio(bio.get(), nullptr);
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    const bool ok = p12 && PKCS12_parse(p12, c.pfxPassword.c_str(), &key, &cert, &ca) == 1;
    PKCS12_free(p12);
    ERR_clear_error();
    if (!ok)
      throw forms::Exception(
          "The PKCS#12 client certificate could not be read (wrong password or damaged file)");
    id->key.reset(key);
    id->certificate.reset(cert);
    while (ca && sk_X509_num(ca) > 0) id->chain.emplace_back(sk_X509_shift(ca));
    sk_X509_free(ca);
  } else {
    if (!c.certificate.empty()) {
      std::vector<X509Ptr> certs = PemCertificates(c.certificate);
      if (certs.empty()) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(c.certificate.data());
        if (X509* x = d2i_X509(nullptr, &p, static_cast<long>(c.certificate.size()))) certs.emplace_back(x);
        ERR_clear_error();
      }
      if (certs.empty()) throw forms::Exception("The client certificate could not be read");
      id->certificate = std::move(certs.front());
      for (size_t i = 1; i < certs.size(); ++i) id->chain.push_back(std::move(certs[i]));
    }
    if (!c.privateKey.empty()) {
      id->key = ReadKey(c.privateKey, c.keyPassword);
      if (!id->key) throw forms::Exception("The private key of the client certificate could not be read");
    }
  }
  return id;
}

// The TLS alerts by which a server refuses the certificate a client presented, or its lack of one.
bool RefusesTheCertificate(int alert) {
  switch (alert) {
    case SSL_AD_BAD_CERTIFICATE:
    case SSL_AD_UNSUPPORTED_CERTIFICATE:
    case SSL_AD_CERTIFICATE_REVOKED:
    case SSL_AD_CERTIFICATE_EXPIRED:
    case SSL_AD_CERTIFICATE_UNKNOWN:
    case SSL_AD_UNKNOWN_CA:
    case SSL_AD_CERTIFICATE_REQUIRED:
      return true;
    default:
      return false;
  }
}

std::string AlertName(int alert) {
  // OpenSSL 3.0 has no name for the alert TLS 1.3 added.
  if (alert == SSL_AD_CERTIFICATE_REQUIRED) return "certificate required";
  return SSL_alert_desc_string_long(alert);
}

bool HasHeader(const HttpRequest& r, const char* name) {
  for (const auto& h : r.headers)
    if (strcasecmp(h.name.c_str(), name) == 0) return true;
  return false;
}

std::string Base64(const std::string& in) {
  static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                       (static_cast<unsigned char>(in[i + 1]) << 8) | static_cast<unsigned char>(in[i + 2]);
    for (int s : {18, 12, 6, 0}) out += digits[(v >> s) & 63];
  }
  if (i + 1 == in.size()) {
    const unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    const unsigned v =
        (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string Trimmed(const char* p, size_t n) {
  size_t b = 0, e = n;
  while (b < e && (p[b] == ' ' || p[b] == '\t' || p[b] == '\r' || p[b] == '\n')) ++b;
  while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\t' || p[e - 1] == '\r' || p[e - 1] == '\n')) --e;
  return std::string(p + b, e - b);
}

// What one client keeps between its calls: the extra trusted roots and the cookies.
struct Transport {
  std::vector<X509Ptr> extraCas;
  CURLSH* cookies = nullptr;
  Transport() {
    InitCurl();
    cookies = curl_share_init();
    curl_share_setopt(cookies, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
  ~Transport() { curl_share_cleanup(cookies); }
};

// What the TLS layer saw of the handshake and of what the server said, as it came. With TLS 1.3
// the server judges the client's certificate after the client's side of the handshake is done:
// its alert and the reset that follows race the client's next steps, and libcurl reports
// whichever step failed first (the request's send, the reply's read); only these say whether the
// server spoke.
struct TlsFacts {
  bool certificateAsked = false;  // the server asked for the client's certificate
  bool certificateGiven = false;  // and this client answered (with its certificate or without one)
  // The server showed that it took the client's handshake: a session ticket (TLS 1.3), or its
  // Finished after the client's certificate (TLS 1.2).
  bool handshakeTaken = false;
  int alert = -1;  // the first alert from the server that ends the connection
  // The connection ended without a word from the server at the end of a handshake in which it
  // asked for the client's certificate: a refusal or another failure, which cannot be told apart.
  bool Unconfirmed() const { return certificateAsked && certificateGiven && !handshakeTaken && alert < 0; }
};

// One call: what it sends, what came back.
struct Call {
  const HttpRequest* request = nullptr;
  const Transport* transport = nullptr;
  const ClientIdentity* identity = nullptr;
  HttpResponse response;
  bool statusLine = false;  // a final status line came (not an interim 1xx)
  bool replyBegan = false;  // a line of an answer came
  bool tooLong = false;
  std::string tlsSetupError;
  TlsFacts tls;
  // libcurl keeps the first text it writes in a call's error buffer, also one of a step that did
  // not end the call (a peer address it could not read on a connection reset right after the
  // handshake): text already there while the call still went on is not that of its failure.
  const char* errorText = nullptr;
  bool errorTextStale = false;
  void StillGoing() {
    if (errorText && errorText[0]) errorTextStale = true;
  }
};

// What libcurl said of the failure, or what its code says when the text is an earlier step's.
std::string FailureText(CURLcode rc, const Call& call) {
  if (call.errorText[0] && !call.errorTextStale) return call.errorText;
  return curl_easy_strerror(rc);
}

// The connection ended without a word from the server after it asked for the certificate.
std::string UnconfirmedText(const Call& call, const std::string& what) {
  const bool presented = call.identity && call.identity->certificate;
  return std::string(
             "The connection ended without a reply or a TLS alert after a TLS handshake in which the "
             "server asked for the client certificate and got ") +
         (presented ? "it" : "none") +
         ": the server refused the certificate or the connection failed for another reason, which this "
         "client cannot tell (" +
         what + ")";
}

void OnTlsMessage(int writing, int, int contentType, const void* buf, size_t len, SSL*, void* user) {
  TlsFacts& tls = static_cast<Call*>(user)->tls;
  const auto* bytes = static_cast<const unsigned char*>(buf);
  if (contentType == SSL3_RT_HANDSHAKE && len > 0) {
    if (writing) {
      if (bytes[0] == SSL3_MT_CERTIFICATE && tls.certificateAsked) tls.certificateGiven = true;
    } else if (bytes[0] == SSL3_MT_CERTIFICATE_REQUEST) {
      tls.certificateAsked = true;
    } else if (bytes[0] == SSL3_MT_NEWSESSION_TICKET ||
               (bytes[0] == SSL3_MT_FINISHED && tls.certificateGiven)) {
      tls.handshakeTaken = true;
    }
  } else if (contentType == SSL3_RT_ALERT && !writing && len >= 2 && tls.alert < 0 &&
             bytes[1] != SSL_AD_CLOSE_NOTIFY && bytes[1] != SSL_AD_USER_CANCELLED) {
    tls.alert = bytes[1];
  }
}

int OnRequestReady(void* user, char*, char*, int, int) {
  static_cast<Call*>(user)->StillGoing();
  return CURL_PREREQFUNC_OK;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& call = *static_cast<Call*>(user);
  call.StillGoing();
  call.replyBegan = true;
  const size_t n = size * count;
  const std::string line = Trimmed(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    // A status line starts the headers of a new answer (an interim 100 comes before the real one).
    call.response.headers.clear();
    const size_t a = line.find(' ');
    const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    const int status = a == std::string::npos ? 0 : std::atoi(line.c_str() + a + 1);
    call.response.status = status;
    call.response.reason = b == std::string::npos ? std::string() : line.substr(b + 1);
    call.statusLine = status >= 200 || status < 100;
    return n;
  }
  const size_t colon = line.find(':');
  if (colon != std::string::npos)
    call.response.headers.push_back(
        {Trimmed(line.data(), colon), Trimmed(line.data() + colon + 1, line.size() - colon - 1)});
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& call = *static_cast<Call*>(user);
  call.StillGoing();
  const size_t n = size * count;
  const size_t limit = call.request->maxResponseBytes;
  if (limit > 0 && call.response.body.size() + n > limit) {
    // A body beyond the limit is not read on: the request ends as it arrives.
    call.tooLong = true;
    return 0;
  }
  call.response.body.append(data, n);
  return n;
}

// Watches the handshake, widens the trusted roots and presents the client's certificate on the
// TLS context libcurl made for the connection.
CURLcode OnTlsContext(CURL*, void* context, void* user) {
  auto& call = *static_cast<Call*>(user);
  call.StillGoing();
  auto* ctx = static_cast<SSL_CTX*>(context);
  SSL_CTX_set_msg_callback(ctx, OnTlsMessage);
  SSL_CTX_set_msg_callback_arg(ctx, &call);
  if (!call.transport->extraCas.empty()) {
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    for (const X509Ptr& ca : call.transport->extraCas) X509_STORE_add_cert(store, ca.get());
    ERR_clear_error();  // a root the store held already
  }
  if (const ClientIdentity* id = call.identity) {
    if ((id->certificate && SSL_CTX_use_certificate(ctx, id->certificate.get()) != 1) ||
        (id->key && SSL_CTX_use_PrivateKey(ctx, id->key.get()) != 1)) {
      call.tlsSetupError = "The client certificate does not match its private key";
      ERR_clear_error();
      return CURLE_SSL_CERTPROBLEM;
    }
    for (const X509Ptr& x : id->chain) SSL_CTX_add1_chain_cert(ctx, x.get());
  }
  return CURLE_OK;
}

struct EasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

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
  std::vector<X509Ptr> certs = PemCertificates(*pem);
  if (certs.empty()) throw forms::Exception("No certificate found in the trusted CA text");
  auto& extra = static_cast<Transport*>(transport)->extraCas;
  for (auto& c : certs) extra.push_back(std::move(c));
}

KB_EXPORT bool kb_http_may_carry_credentials(const std::string* url) {
  using namespace net;
  InitCurl();
  CURLU* u = curl_url();
  std::string scheme, host;
  if (curl_url_set(u, CURLUPART_URL, url->c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* part = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) scheme = part;
    curl_free(part);
    part = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK) host = part;
    curl_free(part);
  }
  curl_url_cleanup(u);
  if (strcasecmp(scheme.c_str(), "https") == 0) return true;
  if (strcasecmp(scheme.c_str(), "http") != 0) return false;
  // Plain HTTP shows the credentials to anyone on the path: only a peer on this machine may get them.
  if (strcasecmp(host.c_str(), "localhost") == 0) return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

KB_EXPORT void kb_http_exchange(void* transport, const net::HttpRequest* request, int timeoutMs,
                                net::HttpResponse* response) {
  using namespace net;
  auto* state = static_cast<Transport*>(transport);
  // The credentials are read first: when they cannot be, nothing is sent.
  const std::unique_ptr<ClientIdentity> identity = ReadClientIdentity(request->tls);

  Call call;
  call.request = request;
  call.transport = state;
  call.identity = identity.get();

  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) throw ENetworkError("The HTTP client could not be made", 0, NetworkFailure::NotSent);
  CURL* h = easy.get();
  char errorText[CURL_ERROR_SIZE] = {0};
  call.errorText = errorText;
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_URL, request->url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // A connection of its own for this request, closed after it: never a second try on it.
  curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // The proxy's answer to the tunnel's CONNECT is no answer of the server.
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs < 1 ? 1 : timeoutMs));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // The system's trusted roots, or those the process is told to trust instead by OpenSSL's own
  // variables (a bundle file, a folder of hashed certificates).
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file)
    curl_easy_setopt(h, CURLOPT_CAINFO, file);
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) curl_easy_setopt(h, CURLOPT_CAPATH, dir);
  curl_easy_setopt(h, CURLOPT_SHARE, state->cookies);
  curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // the cookie engine, on the client's jar
  curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, OnTlsContext);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &call);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, OnRequestReady);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &call);
  // Without a configured proxy the request goes direct, whatever the environment says.
  if (request->proxy.host.empty()) {
    curl_easy_setopt(h, CURLOPT_PROXY, "");
  } else {
    curl_easy_setopt(h, CURLOPT_PROXY, request->proxy.host.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(request->proxy.port));
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    if (!request->proxy.user.empty()) {
      // Sent with the first request: no round that would send the request a second time.
      curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, request->proxy.user.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, request->proxy.password.c_str());
    }
  }

  std::unique_ptr<curl_slist, ListFree> headers;
  auto addHeader = [&](const std::string& line) {
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  };
  for (const auto& hd : request->headers) addHeader(hd.name + ": " + hd.value);
  if (request->basicAuth)
    addHeader("Authorization: Basic " + Base64(request->user + ":" + request->password));
  // The body goes with the request, without first asking the server whether it wants it.
  addHeader("Expect:");
  // Compressed replies are asked for and read here unless the caller asks for an encoding itself
  // (it then gets the body as it came).
  if (!HasHeader(*request, "Accept-Encoding")) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");

  std::string verb = request->method;
  for (char& ch : verb) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (verb == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (verb == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    // Every other verb carries the body, even an empty one.
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request->body.data());
    if (verb != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &call);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &call);

  const CURLcode rc = curl_easy_perform(h);
  if (rc == CURLE_OK) {
    *response = std::move(call.response);
    return;
  }
  long osError = 0;
  curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osError);
  const std::string text = FailureText(rc, call);
  const TlsFacts& tls = call.tls;
  const bool certificateRefused = RefusesTheCertificate(tls.alert);

  if (call.tooLong)
    throw ENetworkError("A resposta excede " + std::to_string(request->maxResponseBytes) + " bytes", 0,
                        NetworkFailure::ReplyTooLong);
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
      throw ENetworkError("Socket Error # 10060\r\nConnection timed out.", 10060);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      throw ENetworkError("Socket Error # 11001\r\nHost not found.", 11001);
    case CURLE_COULDNT_CONNECT:
      // No connection was made: nothing reached the server.
      if (osError == ECONNREFUSED) throw ENetworkError("Socket Error # 10061\r\nConnection refused.", 10061);
      if (osError == ENETUNREACH)
        throw ENetworkError("Socket Error # 10051\r\nNetwork is unreachable.", 10051);
      if (osError == EHOSTUNREACH) throw ENetworkError("Socket Error # 10065\r\nNo route to host.", 10065);
      throw ENetworkError(text, 0);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      // Nothing left this station.
      throw ENetworkError(text, 0, NetworkFailure::NotSent);
    case CURLE_PEER_FAILED_VERIFICATION:
      throw ENetworkError("TLS handshake failed: " + text, 0, NetworkFailure::ServerCertificate);
    case CURLE_SSL_CERTPROBLEM:
      throw ENetworkError("TLS handshake failed: " + (call.tlsSetupError.empty() ? text : call.tlsSetupError),
                          0, NetworkFailure::ClientCredentials);
    case CURLE_SSL_CONNECT_ERROR:
      // A handshake that fails without a verdict on the server's chain ended at the server: its
      // alert says whether it refused the certificate this client presented (or did not).
      if (certificateRefused)
        throw ENetworkError("TLS handshake failed: the server refused the client certificate (TLS alert \"" +
                                AlertName(tls.alert) + "\")",
                            0, NetworkFailure::ClientCertificate);
      if (tls.Unconfirmed())
        throw ENetworkError("TLS handshake failed: " + UnconfirmedText(call, text), 0,
                            NetworkFailure::ClientCertificateOrConnection);
      throw ENetworkError("TLS handshake failed: " + text, 0);
    default:
      break;
  }
  if (call.statusLine)
    // The status line came, the rest did not: the body was cut short or the connection failed
    // after the server began to answer (so it may have taken the request).
    throw ENetworkError("Resposta HTTP " + std::to_string(call.response.status) + " incompleta (" +
                            std::to_string(call.response.body.size()) + " bytes recebidos): " + text,
                        0, NetworkFailure::ReplyCut);
  // With TLS 1.3 the server judges the client's certificate after the handshake: its alert ends
  // the connection then. When the reset that follows it made the request's send fail first,
  // libcurl still reads the alert as it closes the connection (the kernel keeps it readable).
  if (certificateRefused)
    throw ENetworkError("The server refused the client certificate after the TLS handshake (TLS alert \"" +
                            AlertName(tls.alert) + "\")",
                        0, NetworkFailure::ClientCertificate);
  if (tls.Unconfirmed() && !call.replyBegan &&
      (rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR || rc == CURLE_GOT_NOTHING))
    throw ENetworkError(UnconfirmedText(call, text), 0, NetworkFailure::ClientCertificateOrConnection);
  // The connection ended before any answer (closed or reset after the request went out, nothing
  // at all in reply): the server may have taken it.
  throw ENetworkError(text, 0);
}
