#pragma once
// A list of text lines: the SQL of queries and update objects, the parameters of a database
// component. OnChange runs after every change.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace db {

class TStrings {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int i) const { return lines_.at(static_cast<size_t>(i)); }
  const std::string& Strings(int i) const { return (*this)[i]; }
  void SetStrings(int i, const std::string& s) {
    lines_.at(static_cast<size_t>(i)) = s;
    Changed();
  }
  const std::vector<std::string>& Lines() const { return lines_; }

  int Add(const std::string& s) {
    lines_.push_back(s);
    Changed();
    return Count() - 1;
  }
  void Insert(int i, const std::string& s) {
    lines_.insert(lines_.begin() + i, s);
    Changed();
  }
  void Delete(int i) {
    lines_.erase(lines_.begin() + i);
    Changed();
  }
  void Clear() {
    if (lines_.empty()) return;
    lines_.clear();
    Changed();
  }
  int IndexOf(const std::string& s) const {
    for (size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i] == s) return static_cast<int>(i);
    return -1;
  }
  void Assign(const TStrings& other) {
    lines_ = other.lines_;
    Changed();
  }
  void Assign(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    Changed();
  }

  // Every line followed by a line break.
  std::string Text() const {
    std::string s;
    for (const auto& l : lines_) {
      s += l;
      s += '\n';
    }
    return s;
  }
  // Splits at "\r\n", "\n" or "\r".
  void SetText(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '\r' || c == '\n') {
        lines.push_back(cur);
        cur.clear();
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) lines.push_back(cur);
    Assign(std::move(lines));
  }

  // name=value lines.
  std::string Values(const std::string& name) const;
  void SetValues(const std::string& name, const std::string& value);

  std::function<void()> OnChange;
  // Grows with every change: lets a user of the text tell that it changed without comparing it.
  uint64_t Version() const { return version_; }

 private:
  void Changed() {
    ++version_;
    if (OnChange) OnChange();
  }
  uint64_t version_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace db
