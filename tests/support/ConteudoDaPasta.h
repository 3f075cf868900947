#pragma once
// What a folder holds, to compare before and after a step that must make, change or remove
// nothing there: each name with what lstat says of it (its kind and mode, a file's size), links
// never followed.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

namespace testsupport {

inline std::map<std::string, std::string> ConteudoDaPasta(const std::filesystem::path& pasta) {
  std::map<std::string, std::string> nomes;
  for (const auto& e : std::filesystem::directory_iterator(pasta)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    nomes[e.path().filename().string()] =
        std::to_string(st.st_mode) + (S_ISREG(st.st_mode) ? " " + std::to_string(st.st_size) : "");
  }
  return nomes;
}

}  // namespace testsupport
