#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/OwnTempFolder.h"
#include "support/TestPaths.h"

int main(int argc, char** argv) {
  // Password hashes in tests take 1,000 PBKDF2 iterations instead of the production 600,000.
  setenv("KOLBRITE_PASSWORD_ITERATIONS", "1000", 0);
  // The ERP schema of the test databases is built once for the build's test processes (and the
  // programs they start), in the build folder, instead of once a process (erp::TestDatabase).
  setenv("KB_TEST_SCHEMA_DIR", (std::string(KB_BINARY_DIR) + "/test-schema").c_str(), 0);
  const testsupport::OwnTempFolder temp;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
