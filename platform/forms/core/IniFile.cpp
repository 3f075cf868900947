#include "forms/core/IniFile.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "forms/core/Encoding.h"
#include "forms/core/Folders.h"

namespace forms {

namespace {

std::mutex& IniMutex() {
  static std::mutex m;
  return m;
}

std::string Blanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// A parsed line: a section header, a key line or something else.
struct Line {
  enum Kind { Other, Section, Key } kind = Other;
  std::string name;   // section name or key
  std::string value;  // key value
};

Line Parse(const std::string& raw) {
  Line l;
  const std::string t = Blanks(raw);
  if (t.empty() || t[0] == ';') return l;
  if (t[0] == '[') {
    const size_t close = t.find(']');
    l.kind = Line::Section;
    l.name = Blanks(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return l;
  }
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return l;
  l.kind = Line::Key;
  l.name = Blanks(t.substr(0, eq));
  l.value = Blanks(t.substr(eq + 1));
  return l;
}

// Index range [begin, end) of the body of the first section named `section`; begin is the
// header's index; false when absent.
bool FindSection(const std::vector<std::string>& lines, const std::string& section, size_t& header,
                 size_t& end) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line l = Parse(lines[i]);
    if (l.kind == Line::Section && SameText(l.name, section)) {
      header = i;
      end = i + 1;
      while (end < lines.size() && Parse(lines[end]).kind != Line::Section) ++end;
      return true;
    }
  }
  return false;
}

bool FindKey(const std::vector<std::string>& lines, size_t header, size_t end, const std::string& ident,
             size_t& at) {
  for (size_t i = header + 1; i < end; ++i) {
    const Line l = Parse(lines[i]);
    if (l.kind == Line::Key && SameText(l.name, ident)) {
      at = i;
      return true;
    }
  }
  return false;
}

void WriteAtomically(const std::string& path, const std::string& content, const std::string& shownName) {
  const std::string tmp = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) out << content;
    out.flush();
    if (!out) {
      std::remove(tmp.c_str());
      throw EIniFileException("Unable to write to " + shownName);
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    throw EIniFileException("Unable to write to " + shownName);
  }
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)), path_(NativePath(fileName_)) {}

std::vector<std::string> TIniFile::Load() const {
  std::vector<std::string> lines;
  std::ifstream in(path_, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void TIniFile::Save(const std::vector<std::string>& lines) const {
  std::string content;
  for (const auto& l : lines) content += l + "\n";
  WriteAtomically(path_, content, fileName_);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& def) const {
  std::lock_guard<std::mutex> lock(IniMutex());
  const auto lines = Load();
  size_t header, end, at;
  if (!FindSection(lines, section, header, end) || !FindKey(lines, header, end, ident, at)) return def;
  return Parse(lines[at]).value;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  std::lock_guard<std::mutex> lock(IniMutex());
  auto lines = Load();
  size_t header, end, at;
  const std::string v = Blanks(value);
  if (!FindSection(lines, section, header, end)) {
    if (!lines.empty() && !Blanks(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + section + "]");
    lines.push_back(ident + "=" + v);
  } else if (FindKey(lines, header, end, ident, at)) {
    lines[at] = Parse(lines[at]).name + "=" + v;
  } else {
    // After the section's last non-blank line.
    size_t pos = end;
    while (pos > header + 1 && Blanks(lines[pos - 1]).empty()) --pos;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos), ident + "=" + v);
  }
  Save(lines);
}

int64_t TIniFile::ReadInteger(const std::string& section, const std::string& ident, int64_t def) const {
  const std::string s = ReadString(section, ident, "");
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return StrToIntDef("$" + s.substr(2), def);
  return StrToIntDef(s, def);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int64_t value) {
  WriteString(section, ident, IntToStr(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

double TIniFile::ReadFloat(const std::string& section, const std::string& ident, double def) const {
  return StrToFloatDef(ReadString(section, ident, ""), def);
}

void TIniFile::WriteFloat(const std::string& section, const std::string& ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::lock_guard<std::mutex> lock(IniMutex());
  std::vector<std::string> out;
  for (const auto& raw : Load()) {
    const Line l = Parse(raw);
    if (l.kind != Line::Section) continue;
    bool seen = false;
    for (const auto& s : out) seen = seen || SameText(s, l.name);
    if (!seen) out.push_back(l.name);
  }
  return out;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> out;
  for (const auto& kv : ReadSectionValues(section)) out.push_back(kv.substr(0, kv.find('=')));
  return out;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
  std::lock_guard<std::mutex> lock(IniMutex());
  const auto lines = Load();
  std::vector<std::string> out;
  size_t header, end;
  if (!FindSection(lines, section, header, end)) return out;
  std::vector<std::string> keys;
  for (size_t i = header + 1; i < end; ++i) {
    const Line l = Parse(lines[i]);
    if (l.kind != Line::Key) continue;
    bool seen = false;
    for (const auto& k : keys) seen = seen || SameText(k, l.name);
    if (seen) continue;
    keys.push_back(l.name);
    out.push_back(l.name + "=" + l.value);
  }
  return out;
}

bool TIniFile::SectionExists(const std::string& section) const {
  std::lock_guard<std::mutex> lock(IniMutex());
  size_t header, end;
  return FindSection(Load(), section, header, end);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  std::lock_guard<std::mutex> lock(IniMutex());
  const auto lines = Load();
  size_t header, end, at;
  return FindSection(lines, section, header, end) && FindKey(lines, header, end, ident, at);
}

void TIniFile::EraseSection(const std::string& section) {
  std::lock_guard<std::mutex> lock(IniMutex());
  auto lines = Load();
  size_t header, end;
  if (!FindSection(lines, section, header, end)) return;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
              lines.begin() + static_cast<std::ptrdiff_t>(end));
  Save(lines);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  std::lock_guard<std::mutex> lock(IniMutex());
  auto lines = Load();
  size_t header, end, at;
  if (!FindSection(lines, section, header, end) || !FindKey(lines, header, end, ident, at)) return;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
  Save(lines);
}

std::optional<std::string> ReadPortFile(const std::string& fileName) {
  std::ifstream in(NativePath(fileName), std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line = FromWin1252(line);
  // Seven characters ("[PORTA]"), counted as characters of the text, not bytes.
  size_t pos = 0;
  for (int n = 0; n < 7 && pos < line.size(); ++n) {
    ++pos;
    while (pos < line.size() && (static_cast<unsigned char>(line[pos]) & 0xC0) == 0x80) ++pos;
  }
  return Trim(line.substr(pos));
}

void WritePortFile(const std::string& fileName, const std::string& port) {
  const std::string path = NativePath(fileName);
  std::lock_guard<std::mutex> lock(IniMutex());
  // Replaced in one step: the old file stays until the new one is complete.
  WriteAtomically(path, ToWin1252("[PORTA] " + port), fileName);
}

}  // namespace forms
