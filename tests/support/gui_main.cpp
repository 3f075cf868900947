// Main for tests that build windows: Qt's offscreen platform, one QApplication.
#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Password hashes in tests take 1,000 PBKDF2 iterations instead of the production 600,000.
  setenv("KOLBRITE_PASSWORD_ITERATIONS", "1000", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
