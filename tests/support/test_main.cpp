#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // Password hashes in tests take 1,000 PBKDF2 iterations instead of the production 600,000.
  setenv("KOLBRITE_PASSWORD_ITERATIONS", "1000", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
