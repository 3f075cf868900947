#pragma once
// INI files with Windows semantics, and the one-line port file.
//
//   TIniFile ini("PORT.INI");            // relative and ".\" paths resolve in WorkingFolder()
//   ini.ReadString("Sec", "Key", "def")  // sections and keys match without regard to ASCII case
//   ini.WriteString("Sec", "Key", "v")   // written at once; the file is created on first write
//
// Every call reads the file afresh, so two objects (or two processes) on one file see each
// other's writes. Values are kept as written (blanks around them trimmed, no escaping, quotes
// kept); keys and sections keep the spelling of their first write; the first of duplicate
// sections or keys wins; lines starting with ';' are comments. Text is stored as given (UTF-8).
// A write that cannot be made raises EIniFileException("Unable to write to <file>"); the file
// is replaced atomically, so a failed write never leaves half a file.
//
// Port file (".\PORT.INI" of the label printer): exactly "[PORTA] " followed by the port name,
// in Windows-1252, no line break. ReadPortFile takes the first line, drops its first seven
// characters and trims blanks; std::nullopt when the file does not exist.
#include <optional>
#include <string>
#include <vector>

#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"

namespace forms {

class EIniFileException : public Exception {
 public:
  using Exception::Exception;
  std::string ClassName() const override { return "EIniFileException"; }
};

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  const std::string& FileName() const { return fileName_; }  // as given
  const std::string& Path() const { return path_; }          // resolved on Linux

  std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) const;
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  int64_t ReadInteger(const std::string& section, const std::string& ident, int64_t def) const;
  void WriteInteger(const std::string& section, const std::string& ident, int64_t value);
  bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
  void WriteBool(const std::string& section, const std::string& ident, bool value);  // "1"/"0"
  double ReadFloat(const std::string& section, const std::string& ident, double def) const;
  void WriteFloat(const std::string& section, const std::string& ident, double value);

  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;        // keys
  std::vector<std::string> ReadSectionValues(const std::string& section) const;  // "key=value"
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);
  void UpdateFile() {}  // writes are immediate

 private:
  std::vector<std::string> Load() const;
  void Save(const std::vector<std::string>& lines) const;
  std::string fileName_;
  std::string path_;
};

std::optional<std::string> ReadPortFile(const std::string& fileName);
// Writes "[PORTA] " + port to a new file renamed over the old one. EIniFileException on failure
// (the old file is kept then).
void WritePortFile(const std::string& fileName, const std::string& port);

}  // namespace forms
