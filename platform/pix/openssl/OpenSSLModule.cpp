// The OpenSSL work of pix::TOpenSSLUtils, a module of its own: kb_pix loads it (and OpenSSL with
// it) on the first key or certificate read, so that a process that reads none never loads them.
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "pix/PixUtil.h"

namespace {

// No exit handler frees OpenSSL's state under a thread still ending (see the HTTP transport
// module, which asks the same): whichever module loads first asks it before any other use.
const bool kOpenSslKeptUntilExit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

struct Key {
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
  void Set(EVP_PKEY* k) {
    EVP_PKEY_free(pkey);
    pkey = k;
  }
};

struct BioDeleter {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;

Bio MemBio(const std::string& s) {
  return Bio(BIO_new_mem_buf(s.data(), static_cast<int>(s.size())));
}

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

#define KB_EXPORT extern "C" __attribute__((visibility("default")))

KB_EXPORT void* kb_ossl_key_new() {
  return new Key;
}

KB_EXPORT void kb_ossl_key_free(void* key) {
  delete static_cast<Key*>(key);
}

KB_EXPORT void kb_ossl_load_private_key(void* key, const std::string* text, const std::string* password) {
  EVP_PKEY* k = ReadKey(*text, *password);
  if (!k) throw EPixException("Chave privada inválida");
  static_cast<Key*>(key)->Set(k);
}

KB_EXPORT void kb_ossl_load_bundle(void* opaque, const std::string* dataText,
                                   const std::string* passwordText) {
  Key* key = static_cast<Key*>(opaque);
  const std::string& data = *dataText;
  const std::string& password = *passwordText;
  if (EVP_PKEY* k = ReadKey(data, password)) {
    key->Set(k);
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
      key->Set(k);
      return;
    }
    EVP_PKEY_free(k);
  }
  throw EPixException("Certificado sem chave privada ou senha incorreta");
}

KB_EXPORT bool kb_ossl_has_private_key(const void* key) {
  return static_cast<const Key*>(key)->pkey != nullptr;
}

KB_EXPORT void kb_ossl_private_key_pem(const void* opaque, std::string* result) {
  const Key* key = static_cast<const Key*>(opaque);
  result->clear();
  if (!key->pkey) return;
  Bio b(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(b.get(), key->pkey, nullptr, nullptr, 0, nullptr, nullptr);
  *result = BioText(b.get());
}

// fields: CN, O, OU, L, ST, C, e-mail.
KB_EXPORT void kb_ossl_create_csr(const void* opaque, const std::string* const* fields,
                                  const std::string* digest, std::string* result) {
  const Key* key = static_cast<const Key*>(opaque);
  if (!key->pkey) throw EPixException("Chave privada não carregada");
  const EVP_MD* md = EVP_get_digestbyname(digest->c_str());
  if (!md) throw EPixException("Algoritmo de assinatura desconhecido: " + *digest);
  X509_REQ* req = X509_REQ_new();
  X509_REQ_set_version(req, 0);
  X509_NAME* name = X509_REQ_get_subject_name(req);
  auto add = [&](const char* field, const std::string& value) {
    if (!value.empty())
      X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
  };
  enum { CN, O, OU, L, ST, C, Email };
  add("C", *fields[C]);
  add("ST", *fields[ST]);
  add("L", *fields[L]);
  add("O", *fields[O]);
  add("OU", *fields[OU]);
  add("CN", *fields[CN]);
  add("emailAddress", *fields[Email]);
  X509_REQ_set_pubkey(req, key->pkey);
  bool signedOk = X509_REQ_sign(req, key->pkey, md) > 0;
  if (signedOk) {
    Bio b(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509_REQ(b.get(), req);
    *result = BioText(b.get());
  }
  X509_REQ_free(req);
  if (!signedOk) throw EPixException("Falha ao assinar o pedido de certificado");
}

// The DER bytes of a PEM text; the text itself when it cannot be read.
KB_EXPORT void kb_ossl_pem_to_der(const std::string* content, std::string* result) {
  *result = *content;
  Bio b = MemBio(*content);
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  if (PEM_read_bio(b.get(), &name, &header, &data, &len) != 1) return;
  result->assign(reinterpret_cast<char*>(data), static_cast<size_t>(len));
  OPENSSL_free(name);
  OPENSSL_free(header);
  OPENSSL_free(data);
}
