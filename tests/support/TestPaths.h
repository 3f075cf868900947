#pragma once
// The folders a test reads files from and starts programs in. The build writes their values
// into a unit of each test program of their own (kb_add_test in cmake/kb.cmake): no other unit's
// compilation names a folder, so the compiler cache serves a checkout in any folder.
//
//   QString(KB_BINARY_DIR) + "/bin/kolbrite-host"      the build folder
//   QString(KB_TEST_SOURCE_DIR) + "/expected/x.txt"    the test program's source folder
//   QString(KB_SOURCE_DIR) + "/platform/erp/demo"      the source tree's root

namespace kbtest {

const char* BinaryDir();
const char* TestSourceDir();
const char* SourceDir();

}  // namespace kbtest

#define KB_BINARY_DIR (::kbtest::BinaryDir())
#define KB_TEST_SOURCE_DIR (::kbtest::TestSourceDir())
#define KB_SOURCE_DIR (::kbtest::SourceDir())
