// The fuzz targets' setup, run as a fuzzing run starts (no iteration setting in the
// environment): the ERP database an input builds hashes its passwords with the lowered count.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/Session.h"
#include "erp/TestDatabase.h"

// Weak, as libFuzzer declares it: a target without the hook leaves it null.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
  unsetenv("KOLBRITE_PASSWORD_ITERATIONS");
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  erp::TestDatabase database;
  auto st = database->Prepare("SELECT MIN(PASSWORD_HASH) FROM KB_ROLES");
  const std::string hash = st->Step() ? st->Column(0).AsString() : "";
  if (hash.rfind("pbkdf2-sha256$1000$", 0) != 0) {
    std::fprintf(stderr, "a fuzz input's database hashes its role password as %s\n", hash.c_str());
    return 1;
  }
  std::printf("%s\n", hash.c_str());
  return 0;
}
