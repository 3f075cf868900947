#pragma once
// Certificates for mutual TLS on loopback, made with the openssl command: a CA, a server
// certificate for 127.0.0.1 and localhost, a client certificate with its key and PKCS#12
// bundles (current and legacy format), and a second, untrusted CA with its own server and
// client certificates.
#include <string>

namespace sim {

struct PixTestPki {
  std::string dir;
  std::string caCert, serverCert, serverKey;
  std::string clientCert, clientKey, clientPfx, clientPfxLegacy, pfxPassword;
  std::string otherCaCert, otherServerCert, otherServerKey, otherClientCert, otherClientKey;
};

// Writes the files into dir; throws std::runtime_error when openssl fails.
PixTestPki MakePixTestPki(const std::string& dir);
// The files made once in `dir` for every process that asks, one process at a time (a lock on
// "<dir>.lock"), and made again when they are a day old (the certificates last two): six RSA
// keys cost a few seconds, which every test program's process would pay again.
PixTestPki SharedPixTestPki(const std::string& dir);

std::string ReadTextFile(const std::string& file);

}  // namespace sim
