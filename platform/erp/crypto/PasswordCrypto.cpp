// The cryptography of the ERP's passwords (Users.cpp), as a module: loaded on the first password
// hashed or checked, so programs that never log on (the SQL client) do not load the crypto
// library at start-up.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstddef>

extern "C" {

// PBKDF2 with HMAC-SHA-256 into a 32-byte key; 1 on success.
int kb_pbkdf2_sha256(const char* password, int passwordSize, const unsigned char* salt, int saltSize,
                     int iterations, unsigned char* key32) {
  return PKCS5_PBKDF2_HMAC(password, passwordSize, salt, saltSize, iterations, EVP_sha256(), 32, key32);
}

// Random bytes from the system's generator; 1 on success.
int kb_random_bytes(unsigned char* out, int size) {
  return RAND_bytes(out, size);
}

// Compares in a time that does not depend on where the texts differ; 0 when equal.
int kb_constant_time_compare(const void* a, const void* b, size_t size) {
  return CRYPTO_memcmp(a, b, size);
}

}  // extern "C"
