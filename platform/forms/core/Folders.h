#pragma once
// Folders the system names, mapped to Linux.
//   WorkingFolder()       the process's working folder ("."), ending in '/'; tests may point it
//                         elsewhere with SetWorkingFolder (empty restores the real one).
//   HostProgramFolder()   folder of the running executable, ending in '/'.
//   SystemTempFolder()    the per-user temporary folder, ending in '/': $TMPDIR when it is a
//                         private folder (the user's own real folder, not a link, closed to
//                         others), else /tmp/kolbrite-<uid>/ created private (0700) and checked
//                         the same way. Empty when no safe folder can be had.
//   PrivateSubfolder(parent, name)  parent/name/, created 0700 when missing and checked as
//                         above; empty when it is not private (a planted link, another owner).
//   NativePath(p)         a path as the system writes it ("c:\work\x.wav", ".\PORT.INI") with
//                         backslashes turned to '/'; a leading ".\" or a relative path is
//                         resolved against WorkingFolder(). Absolute Linux paths pass unchanged.
//   ConfigurationFile(variable, name)  a setting file of this system: the path in the
//                         environment variable when it is set, else kolbrite/<name> in the
//                         user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
//   ForceDirectories(p)   creates the folder with its parents; false on failure.
//   FileExists, DirectoryExists, DeleteFile, IncludeTrailingPathDelimiter, ExtractFilePath,
//   ExtractFileName, ExtractFileExt, ChangeFileExt: the usual path helpers ('/' or '\').
#include <string>

namespace forms {

std::string WorkingFolder();
void SetWorkingFolder(const std::string& folder);
std::string HostProgramFolder();
std::string SystemTempFolder();
std::string PrivateSubfolder(const std::string& parent, const std::string& name);
std::string NativePath(const std::string& path);
std::string ConfigurationFile(const char* variable, const std::string& name);
bool ForceDirectories(const std::string& folder);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool DeleteFile(const std::string& path);
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExtractFilePath(const std::string& path);  // with its trailing delimiter
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);  // with the dot
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// Opens the module `fileName` (a shared library loaded on first need) from the folder of the
// library or program that holds `symbol`; null when it cannot be loaded.
void* OpenModuleBeside(const void* symbol, const std::string& fileName);

}  // namespace forms
