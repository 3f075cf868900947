#pragma once
// While alive, $TMPDIR is a private folder of the test's own (made with owner-only access), so
// what the library keeps in its temporary folder from run to run (the ports it left holding a cut
// label, say) is this test's own: never another test's, run at the same time by another process
// of the same user, whose pseudo-terminal or printer port may have had the number this one has.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class TempPropria {
 public:
  explicit TempPropria(const std::string& pasta) {
    if (const char* t = std::getenv("TMPDIR")) anterior_ = t;
    mkdir(pasta.c_str(), 0700);
    chmod(pasta.c_str(), 0700);
    setenv("TMPDIR", pasta.c_str(), 1);
  }
  ~TempPropria() {
    if (anterior_)
      setenv("TMPDIR", anterior_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  TempPropria(const TempPropria&) = delete;
  TempPropria& operator=(const TempPropria&) = delete;

 private:
  std::optional<std::string> anterior_;
};

}  // namespace testsupport
