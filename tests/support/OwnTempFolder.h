#pragma once
// Every test process keeps the library's temporary folder to itself, with the programs it starts:
// what the library keeps there from run to run (the port settings, label files) and in the
// station's data folder, kept inside it ($XDG_DATA_HOME: the labels a printer held whole), is then
// never that of another test run at the same time by another process of the same user, whose
// pseudo-terminal or printer port may have had the same number.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

class OwnTempFolder {
 public:
  OwnTempFolder() {
    // A program a test started works in its parent's folder, as on the same machine.
    if (std::getenv("KB_TEST_OWN_TMPDIR")) return;
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base == '/' ? base : "/tmp") + "/kbtest-XXXXXX";
    if (!mkdtemp(folder.data())) return;  // made 0700; without it the tests share the user's folder
    folder_ = folder;
    setenv("TMPDIR", folder_.c_str(), 1);
    // The station's own data folder too (what a station keeps across its runs).
    setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
    setenv("KB_TEST_OWN_TMPDIR", folder_.c_str(), 1);
  }
  ~OwnTempFolder() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  OwnTempFolder(const OwnTempFolder&) = delete;
  OwnTempFolder& operator=(const OwnTempFolder&) = delete;

 private:
  std::string folder_;
};

}  // namespace testsupport
