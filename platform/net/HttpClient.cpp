#include "net/HttpClient.h"

#include <dlfcn.h>
#include <strings.h>

#include <QCoreApplication>
#include <mutex>
#include <regex>

#include "forms/core/Folders.h"

namespace net {

std::string HttpResponse::Header(const std::string& name) const {
  for (const auto& h : headers)
    if (strcasecmp(h.name.c_str(), name.c_str()) == 0) return h.value;
  return {};
}

namespace {

// The transport module beside this library (transport/HttpTransport.cpp), loaded on first use.
struct TransportModule {
  void* (*make)() = nullptr;
  void (*free)(void*) = nullptr;
  void (*addTrustedCas)(void*, const std::string*) = nullptr;
  bool (*mayCarryCredentials)(const std::string*) = nullptr;
  void (*exchange)(void*, const HttpRequest*, int, HttpResponse*) = nullptr;
};

const TransportModule& Transport() {
  static TransportModule m;
  static std::once_flag once;
  std::call_once(once, [] {
    void* h = forms::OpenModuleBeside(reinterpret_cast<const void*>(&MayCarryCredentials),
                                      "libkb_net_transport.so");
    if (!h) return;
    m.make = reinterpret_cast<void* (*)()>(dlsym(h, "kb_http_new"));
    m.free = reinterpret_cast<void (*)(void*)>(dlsym(h, "kb_http_free"));
    m.addTrustedCas =
        reinterpret_cast<void (*)(void*, const std::string*)>(dlsym(h, "kb_http_add_trusted_cas"));
    m.mayCarryCredentials =
        reinterpret_cast<bool (*)(const std::string*)>(dlsym(h, "kb_http_may_carry_credentials"));
    m.exchange = reinterpret_cast<void (*)(void*, const HttpRequest*, int, HttpResponse*)>(
        dlsym(h, "kb_http_exchange"));
  });
  if (!m.make || !m.free || !m.addTrustedCas || !m.mayCarryCredentials || !m.exchange)
    throw ENetworkError("The HTTP transport module libkb_net_transport.so is missing", 0,
                        NetworkFailure::NotSent);
  return m;
}

}  // namespace

struct HttpClient::State {
  void* transport;
  State() : transport(Transport().make()) {}
  ~State() { Transport().free(transport); }
};

HttpClient::HttpClient() : state_(std::make_unique<State>()) {}
HttpClient::~HttpClient() = default;

void HttpClient::AddTrustedCaCertificates(const std::string& pem) {
  Transport().addTrustedCas(state_->transport, &pem);
}

bool MayCarryCredentials(const std::string& url) {
  return Transport().mayCarryCredentials(&url);
}

std::string WithoutUserInfo(const std::string& text) {
  // A scheme's "://", then the authority's user information: up to its last "@" before the path,
  // query, fragment or a blank (a password may hold an "@" of its own).
  static const std::regex userInfo(R"(([A-Za-z][A-Za-z0-9+.-]*://)[^/?#\s]*@)");
  return std::regex_replace(text, userInfo, "$1");
}

HttpResponse HttpClient::Exchange(const HttpRequest& request) {
  if (!QCoreApplication::instance())
    throw ENetworkError("HTTP client used without an application object", 0, NetworkFailure::NotSent);
  if (request.basicAuth && !MayCarryCredentials(request.url))
    throw ENetworkError(
        "A autenticação básica só é enviada por HTTPS (ou a esta máquina): " + WithoutUserInfo(request.url),
        0, NetworkFailure::NotSent);
  HttpResponse response;
  try {
    Transport().exchange(state_->transport, &request, timeoutMs_, &response);
  } catch (const ENetworkError& e) {
    throw ENetworkError(WithoutUserInfo(e.Message()), e.Code(), e.Failure());
  }
  return response;
}

HttpResponse HttpClient::Send(const HttpRequest& request) {
  HttpResponse response = Exchange(request);
  if (response.status < 200 || response.status > 299)
    throw EHttpError(response.status, response.reason, std::move(response.body));
  return response;
}

}  // namespace net
