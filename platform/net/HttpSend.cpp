#include "net/HttpSend.h"

#include <strings.h>

#include <fstream>
#include <iterator>

namespace net {

namespace {
std::string TrimBlank(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool ReadFile(const std::string& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}
}  // namespace

std::pair<std::string, std::string> SplitHeaderLine(const std::string& line) {
  size_t colon = line.find(':');
  if (colon == std::string::npos) return {TrimBlank(line), {}};
  return {TrimBlank(line.substr(0, colon)), TrimBlank(line.substr(colon + 1))};
}

void HttpSend::ClearTlsCredentials() {
  PFX.clear();
  PFXFile.clear();
  KeyPassword.clear();
  Certificate.clear();
  CertificateFile.clear();
  PrivateKey.clear();
  PrivateKeyFile.clear();
}

bool HttpSend::HasTlsCredentials() const {
  return !PFX.empty() || !PFXFile.empty() || !Certificate.empty() || !CertificateFile.empty() ||
         !PrivateKey.empty() || !PrivateKeyFile.empty();
}

void HttpSend::Clear() {
  Headers.clear();
  Document.clear();
  MimeType.clear();
  OutputStream.clear();
  ResultCode = 0;
  ResultString.clear();
  LastError.clear();
  UserName.clear();
  Password.clear();
  ClearTlsCredentials();
}

std::string HttpSend::ResponseHeader(const std::string& name) const {
  for (const auto& line : Headers) {
    auto [n, v] = SplitHeaderLine(line);
    if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
  }
  return {};
}

bool HttpSend::HTTPMethod(const std::string& method, const std::string& url) {
  HttpRequest request;
  request.method = method;
  request.url = url;
  for (const auto& line : Headers) {
    auto [n, v] = SplitHeaderLine(line);
    if (!n.empty()) request.headers.push_back({n, v});
  }
  if (!MimeType.empty()) request.headers.push_back({"Content-Type", MimeType});
  request.body = Document;
  if (!UserName.empty()) {
    request.basicAuth = true;
    request.user = UserName;
    request.password = Password;
  }
  request.proxy = Proxy;
  request.maxResponseBytes = MaxResponseBytes;
  OutputStream.clear();
  ResultCode = 0;
  ResultString.clear();
  LastError.clear();
  LastFailure = NetworkFailure::Connection;

  auto readCredential = [&](const std::string& content, const std::string& file, std::string& out) {
    out = content;
    if (out.empty() && !file.empty() && !ReadFile(file, out)) {
      LastError = "Arquivo não encontrado: " + file;
      LastFailure = NetworkFailure::ClientCredentials;
      return false;
    }
    return true;
  };
  if (!PFX.empty() || !PFXFile.empty()) {
    if (!readCredential(PFX, PFXFile, request.tls.pfx)) return false;
    request.tls.pfxPassword = KeyPassword;
  } else {
    if (!readCredential(Certificate, CertificateFile, request.tls.certificate)) return false;
    if (!readCredential(PrivateKey, PrivateKeyFile, request.tls.privateKey)) return false;
    request.tls.keyPassword = KeyPassword;
  }

  client_.SetTimeoutMs(Timeout > 0 ? Timeout : kDefaultTimeoutMs);
  try {
    HttpResponse response = client_.Exchange(request);
    ResultCode = response.status;
    ResultString = response.reason;
    OutputStream = std::move(response.body);
    Headers.clear();
    for (const auto& h : response.headers) Headers.push_back(h.name + ": " + h.value);
    return true;
  } catch (const ENetworkError& e) {
    LastError = e.Message();
    LastFailure = e.Failure();
    ResultString = e.Message();
    Headers.clear();
    return false;
  } catch (const forms::Exception& e) {
    // The client credentials could not be read: nothing was sent.
    LastError = e.Message();
    LastFailure = NetworkFailure::ClientCredentials;
    ResultString = e.Message();
    Headers.clear();
    return false;
  }
}

}  // namespace net
