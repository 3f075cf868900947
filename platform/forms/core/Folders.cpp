#include "forms/core/Folders.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace forms {

namespace fs = std::filesystem;

namespace {

std::mutex& FolderMutex() {
  static std::mutex m;
  return m;
}
std::string& WorkingOverride() {
  static std::string folder;
  return folder;
}

bool IsDelimiter(char c) {
  return c == '/' || c == '\\';
}

size_t LastDelimiter(const std::string& path) {
  return path.find_last_of("/\\");
}

// A folder of the user's own: a real folder (not a symbolic link), owned by the user and closed
// to everyone else.
bool IsPrivateFolder(const std::string& folder) {
  struct stat st {};
  return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 077) == 0;
}

// The private folder at that path, created 0700 when missing; empty when it is not private.
std::string PrivateFolder(std::string folder) {
  // A trailing '/' would make lstat follow a link in the last component.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || folder[0] != '/') return std::string();
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  return IsPrivateFolder(folder) ? folder + "/" : std::string();
}

}  // namespace

std::string WorkingFolder() {
  {
    std::lock_guard<std::mutex> lock(FolderMutex());
    if (!WorkingOverride().empty()) return WorkingOverride();
  }
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  return ec ? std::string("./") : IncludeTrailingPathDelimiter(cwd.string());
}

void SetWorkingFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(FolderMutex());
  WorkingOverride() = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
}

std::string HostProgramFolder() {
  // Read with the system call itself: the library asks for it as it loads, where the
  // filesystem library's path parsing costs more than the rest of the reading.
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof exe) return WorkingFolder();
  const std::string_view path(exe, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return WorkingFolder();
  return IncludeTrailingPathDelimiter(std::string(path.substr(0, slash == 0 ? 1 : slash)));
}

std::string ConfigurationFile(const char* variable, const std::string& name) {
  if (const char* env = std::getenv(variable); env && *env) return env;
  std::string folder;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    folder = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    folder = std::string(home) + "/.config";
  return folder + "/kolbrite/" + name;
}

std::string SystemTempFolder() {
  // $TMPDIR is taken when it is a private folder of the user's own, as the folder below is.
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/') {
    std::string folder = tmp;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (IsPrivateFolder(folder)) return folder + "/";
  }
  // A private folder of the user's own under /tmp: created 0700, and refused when someone
  // else made it first (another owner, a symbolic link or wider permissions).
  return PrivateFolder("/tmp/kolbrite-" + std::to_string(getuid()));
}

std::string PrivateSubfolder(const std::string& parent, const std::string& name) {
  if (parent.empty() || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return std::string();
  return PrivateFolder(IncludeTrailingPathDelimiter(parent) + name);
}

std::string NativePath(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.rfind("./", 0) == 0) return WorkingFolder() + p.substr(2);
  if (!p.empty() && p[0] != '/' && !(p.size() >= 2 && p[1] == ':')) return WorkingFolder() + p;
  return p;
}

bool ForceDirectories(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  const fs::path p = NativePath(folder);
  fs::create_directories(p, ec);
  return fs::is_directory(p, ec);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(NativePath(path), ec);
}

bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(NativePath(path), ec);
}

bool DeleteFile(const std::string& path) {
  std::error_code ec;
  return fs::remove(NativePath(path), ec) && !ec;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (!path.empty() && IsDelimiter(path.back())) return path;
  return path + "/";
}

std::string ExtractFilePath(const std::string& path) {
  const size_t i = LastDelimiter(path);
  return i == std::string::npos ? std::string() : path.substr(0, i + 1);
}

std::string ExtractFileName(const std::string& path) {
  const size_t i = LastDelimiter(path);
  return i == std::string::npos ? path : path.substr(i + 1);
}

std::string ExtractFileExt(const std::string& path) {
  const std::string name = ExtractFileName(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const std::string ext0 = ExtractFileExt(path);
  return path.substr(0, path.size() - ext0.size()) + ext;
}

void* OpenModuleBeside(const void* symbol, const std::string& fileName) {
  Dl_info info{};
  std::string folder;
  if (dladdr(symbol, &info) && info.dli_fname) {
    const std::string own = info.dli_fname;
    folder = own.substr(0, own.rfind('/') + 1);
  }
  return dlopen((folder + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace forms
