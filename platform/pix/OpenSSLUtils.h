#pragma once
// The OpenSSL utilities of the PIX pack: a private key loaded from a file, a text or a
// certificate bundle (PEM, DER certificate or PKCS#12), the key as PEM text, and certificate
// signing requests signed with the loaded key.
#include <memory>
#include <string>

enum TOpenSSLCredential { crePubKey, crePrivKey, crePFX, creCertX09 };

namespace pix {

class TOpenSSLUtils {
 public:
  TOpenSSLUtils();
  ~TOpenSSLUtils();
  TOpenSSLUtils(const TOpenSSLUtils&) = delete;
  TOpenSSLUtils& operator=(const TOpenSSLUtils&) = delete;

  // Each raises EPixException when nothing can be read.
  void LoadPrivateKeyFromFile(const std::string& file, const std::string& password = {});
  void LoadPrivateKeyFromString(const std::string& text, const std::string& password = {});
  // PEM (key and certificate), a DER certificate or a PKCS#12 bundle; the bundle's key becomes
  // the loaded key.
  void LoadCertificateBundle(const std::string& data, const std::string& password = {});
  bool HasPrivateKey() const;
  std::string PrivateKeyAsString() const;  // PEM, empty when none is loaded

  // A PEM certificate signing request with subject CN, O, OU, L, ST, C (and e-mail when not
  // empty), signed with the loaded key by the digest ("sha512", "sha256").
  std::string CreateCertificateSignRequest(const std::string& cn, const std::string& o, const std::string& ou,
                                           const std::string& l, const std::string& st, const std::string& c,
                                           const std::string& email, const std::string& digest) const;

 private:
  struct Key;
  std::unique_ptr<Key> key_;
};

// A text with "BEGIN" and later "END" is PEM: its first object as DER bytes; anything else is
// returned unchanged.
std::string ConverterPEMParaDER(const std::string& content);
bool IsPEM(const std::string& content);

}  // namespace pix
