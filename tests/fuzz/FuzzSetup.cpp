// What every fuzz target sets up once, before its first input (libFuzzer calls this hook; the
// replay programs call it as well): password hashes of the throwaway ERP databases take 1,000
// PBKDF2 iterations, as in the test programs, instead of the production 600,000 that would
// make each input's database cost most of a second.
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  setenv("KOLBRITE_PASSWORD_ITERATIONS", "1000", 0);
  return 0;
}
