#include "pix/OpenSSLUtils.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <mutex>

#include "forms/core/Folders.h"
#include "pix/PixUtil.h"

namespace pix {

namespace {

// The OpenSSL module beside this library (openssl/OpenSSLModule.cpp), loaded on first use.
struct OpenSSLModule {
  void* (*keyNew)() = nullptr;
  void (*keyFree)(void*) = nullptr;
  void (*loadPrivateKey)(void*, const std::string*, const std::string*) = nullptr;
  void (*loadBundle)(void*, const std::string*, const std::string*) = nullptr;
  bool (*hasPrivateKey)(const void*) = nullptr;
  void (*privateKeyPem)(const void*, std::string*) = nullptr;
  void (*createCsr)(const void*, const std::string* const*, const std::string*, std::string*) = nullptr;
  void (*pemToDer)(const std::string*, std::string*) = nullptr;
};

template <typename F>
void Resolve(void* h, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(h, name));
}

const OpenSSLModule& OpenSSL() {
  static OpenSSLModule m;
  static std::once_flag once;
  std::call_once(once, [] {
    void* h = forms::OpenModuleBeside(reinterpret_cast<const void*>(&IsPEM), "libkb_pix_openssl.so");
    if (!h) return;
    Resolve(h, "kb_ossl_key_new", m.keyNew);
    Resolve(h, "kb_ossl_key_free", m.keyFree);
    Resolve(h, "kb_ossl_load_private_key", m.loadPrivateKey);
    Resolve(h, "kb_ossl_load_bundle", m.loadBundle);
    Resolve(h, "kb_ossl_has_private_key", m.hasPrivateKey);
    Resolve(h, "kb_ossl_private_key_pem", m.privateKeyPem);
    Resolve(h, "kb_ossl_create_csr", m.createCsr);
    Resolve(h, "kb_ossl_pem_to_der", m.pemToDer);
  });
  if (!m.keyNew || !m.keyFree || !m.loadPrivateKey || !m.loadBundle || !m.hasPrivateKey || !m.privateKeyPem ||
      !m.createCsr || !m.pemToDer)
    throw EPixException("O módulo OpenSSL libkb_pix_openssl.so não foi encontrado");
  return m;
}

}  // namespace

struct TOpenSSLUtils::Key {
  void* key;
  Key() : key(OpenSSL().keyNew()) {}
  ~Key() { OpenSSL().keyFree(key); }
};

TOpenSSLUtils::TOpenSSLUtils() : key_(std::make_unique<Key>()) {}
TOpenSSLUtils::~TOpenSSLUtils() = default;

void TOpenSSLUtils::LoadPrivateKeyFromFile(const std::string& file, const std::string& password) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw EPixException("Arquivo de chave privada não encontrado: " + file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LoadPrivateKeyFromString(text, password);
}

void TOpenSSLUtils::LoadPrivateKeyFromString(const std::string& text, const std::string& password) {
  OpenSSL().loadPrivateKey(key_->key, &text, &password);
}

void TOpenSSLUtils::LoadCertificateBundle(const std::string& data, const std::string& password) {
  OpenSSL().loadBundle(key_->key, &data, &password);
}

bool TOpenSSLUtils::HasPrivateKey() const {
  return OpenSSL().hasPrivateKey(key_->key);
}

std::string TOpenSSLUtils::PrivateKeyAsString() const {
  std::string pem;
  OpenSSL().privateKeyPem(key_->key, &pem);
  return pem;
}

std::string TOpenSSLUtils::CreateCertificateSignRequest(const std::string& cn, const std::string& o,
                                                        const std::string& ou, const std::string& l,
                                                        const std::string& st, const std::string& c,
                                                        const std::string& email,
                                                        const std::string& digest) const {
  const std::string* fields[] = {&cn, &o, &ou, &l, &st, &c, &email};
  std::string csr;
  OpenSSL().createCsr(key_->key, fields, &digest, &csr);
  return csr;
}

bool IsPEM(const std::string& content) {
  size_t b = content.find("BEGIN");
  return b != std::string::npos && content.find("END", b + 5) != std::string::npos;
}

std::string ConverterPEMParaDER(const std::string& content) {
  if (!IsPEM(content)) return content;
  std::string der;
  OpenSSL().pemToDer(&content, &der);
  return der;
}

}  // namespace pix
