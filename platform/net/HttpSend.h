#pragma once
// A stateful HTTP exchange in the manner the PIX client drives it: header lines, a body with
// its MIME type, proxy, time-out and TLS client credentials are set, HTTPMethod sends and
// waits, and then the result code, result text, response header lines and body are read.
// Redirects are never followed here; the caller decides. Server certificates are verified.
#include <string>
#include <vector>

#include "net/HttpClient.h"

namespace net {

class HttpSend {
 public:
  static constexpr int kDefaultTimeoutMs = 90000;

  // Request header lines ("Name: value") before HTTPMethod; the response's lines after it.
  std::vector<std::string> Headers;
  std::string Document;      // request body
  std::string MimeType;      // sent as Content-Type when not empty
  std::string OutputStream;  // response body after HTTPMethod

  HttpProxy Proxy;
  int Timeout = 0;              // milliseconds; 0 or less: kDefaultTimeoutMs (never an endless wait)
  size_t MaxResponseBytes = 0;  // a longer reply body ends the request; 0: no limit

  // TLS client credentials: contents, or files read at each send.
  std::string PFX, PFXFile, KeyPassword;
  std::string Certificate, CertificateFile;
  std::string PrivateKey, PrivateKeyFile;

  std::string UserName, Password;  // basic authentication when UserName is not empty

  int ResultCode = 0;
  std::string ResultString;
  std::string LastError;                                    // why no reply arrived; empty after a reply
  NetworkFailure LastFailure = NetworkFailure::Connection;  // what failed, when no reply arrived

  // Headers, body, MIME type, response, result, credentials (contents and files) and user.
  void Clear();
  void ClearTlsCredentials();
  bool HasTlsCredentials() const;

  // Trusted roots besides the system's (PEM text); kept across Clear.
  void AddTrustedCaCertificates(const std::string& pem) { client_.AddTrustedCaCertificates(pem); }

  // True when an HTTP exchange took place (any status); false when no reply arrived or the
  // credentials could not be read (LastError says why; ResultCode 0).
  bool HTTPMethod(const std::string& method, const std::string& url);

  // Value of the first response header line of that name (case-insensitive), or empty.
  std::string ResponseHeader(const std::string& name) const;

 private:
  HttpClient client_;
};

// "Name: value" split at the first colon, both trimmed.
std::pair<std::string, std::string> SplitHeaderLine(const std::string& line);

}  // namespace net
