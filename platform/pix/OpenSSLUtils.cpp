#include "pix/OpenSSLUtils.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <mutex>

#include "pix/PixUtil.h"

namespace pix {

struct TOpenSSLUtils::Key {
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
  void Set(EVP_PKEY* k) {
    EVP_PKEY_free(pkey);
    pkey = k;
  }
};

namespace {

struct BioDeleter {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;

Bio MemBio(const std::string& s) { return Bio(BIO_new_mem_buf(s.data(), static_cast<int>(s.size()))); }

std::string BioText(BIO* b) {
  char* data = nullptr;
  long n = BIO_get_mem_data(b, &data);
  return std::string(data, static_cast<size_t>(n));
}

int PasswordCallback(char* buf, int size, int, void* u) {
  const std::string* p = static_cast<const std::string*>(u);
  int n = static_cast<int>(std::min<size_t>(p->size(), static_cast<size_t>(size)));
  std::copy(p->data(), p->data() + n, buf);
  return n;
}

EVP_PKEY* ReadKey(const std::string& text, const std::string& password) {
  std::string pw = password;
  Bio b = MemBio(text);
  if (EVP_PKEY* k = PEM_read_bio_PrivateKey(b.get(), nullptr, PasswordCallback, &pw)) return k;
  b = MemBio(text);
  return d2i_PrivateKey_bio(b.get(), nullptr);
}

void LoadLegacy() {
  static std::once_flag once;
  std::call_once(once, [] {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
  });
}

}  // namespace

TOpenSSLUtils::TOpenSSLUtils() : key_(std::make_unique<Key>()) {}
TOpenSSLUtils::~TOpenSSLUtils() = default;

void TOpenSSLUtils::LoadPrivateKeyFromFile(const std::string& file, const std::string& password) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw EPixException("Arquivo de chave privada não encontrado: " + file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LoadPrivateKeyFromString(text, password);
}

void TOpenSSLUtils::LoadPrivateKeyFromString(const std::string& text, const std::string& password) {
  EVP_PKEY* k = ReadKey(text, password);
  if (!k) throw EPixException("Chave privada inválida");
  key_->Set(k);
}

void TOpenSSLUtils::LoadCertificateBundle(const std::string& data, const std::string& password) {
  if (EVP_PKEY* k = ReadKey(data, password)) {
    key_->Set(k);
    return;
  }
  LoadLegacy();
  Bio b = MemBio(data);
  if (PKCS12* p12 = d2i_PKCS12_bio(b.get(), nullptr)) {
    EVP_PKEY* k = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    bool ok = PKCS12_parse(p12, password.c_str(), &k, &cert, &ca) == 1;
    PKCS12_free(p12);
    X509_free(cert);
    sk_X509_pop_free(ca, X509_free);
    if (ok && k) {
      key_->Set(k);
      return;
    }
    EVP_PKEY_free(k);
  }
  throw EPixException("Certificado sem chave privada ou senha incorreta");
}

bool TOpenSSLUtils::HasPrivateKey() const { return key_->pkey != nullptr; }

std::string TOpenSSLUtils::PrivateKeyAsString() const {
  if (!key_->pkey) return {};
  Bio b(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(b.get(), key_->pkey, nullptr, nullptr, 0, nullptr, nullptr);
  return BioText(b.get());
}

std::string TOpenSSLUtils::CreateCertificateSignRequest(const std::string& cn, const std::string& o,
                                                        const std::string& ou, const std::string& l,
                                                        const std::string& st, const std::string& c,
                                                        const std::string& email, const std::string& digest) const {
  if (!key_->pkey) throw EPixException("Chave privada não carregada");
  const EVP_MD* md = EVP_get_digestbyname(digest.c_str());
  if (!md) throw EPixException("Algoritmo de assinatura desconhecido: " + digest);
  X509_REQ* req = X509_REQ_new();
  X509_REQ_set_version(req, 0);
  X509_NAME* name = X509_REQ_get_subject_name(req);
  auto add = [&](const char* field, const std::string& value) {
    if (!value.empty())
      X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
  };
  add("C", c);
  add("ST", st);
  add("L", l);
  add("O", o);
  add("OU", ou);
  add("CN", cn);
  add("emailAddress", email);
  X509_REQ_set_pubkey(req, key_->pkey);
  bool signedOk = X509_REQ_sign(req, key_->pkey, md) > 0;
  std::string out;
  if (signedOk) {
    Bio b(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509_REQ(b.get(), req);
    out = BioText(b.get());
  }
  X509_REQ_free(req);
  if (!signedOk) throw EPixException("Falha ao assinar o pedido de certificado");
  return out;
}

bool IsPEM(const std::string& content) {
  size_t b = content.find("BEGIN");
  return b != std::string::npos && content.find("END", b + 5) != std::string::npos;
}

std::string ConverterPEMParaDER(const std::string& content) {
  if (!IsPEM(content)) return content;
  Bio b = MemBio(content);
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  if (PEM_read_bio(b.get(), &name, &header, &data, &len) != 1) return content;
  std::string der(reinterpret_cast<char*>(data), static_cast<size_t>(len));
  OPENSSL_free(name);
  OPENSSL_free(header);
  OPENSSL_free(data);
  return der;
}

}  // namespace pix
