#include "db/TStrings.h"

#include "db/Session.h"

namespace db {

std::string TStrings::Values(const std::string& name) const {
  for (const auto& line : lines_) {
    size_t eq = line.find('=');
    if (eq != std::string::npos && SameName(line.substr(0, eq), name)) return line.substr(eq + 1);
  }
  return std::string();
}

void TStrings::SetValues(const std::string& name, const std::string& value) {
  for (size_t i = 0; i < lines_.size(); ++i) {
    size_t eq = lines_[i].find('=');
    if (eq != std::string::npos && SameName(lines_[i].substr(0, eq), name)) {
      if (value.empty())
        lines_.erase(lines_.begin() + static_cast<long>(i));
      else
        lines_[i] = name + "=" + value;
      Changed();
      return;
    }
  }
  if (!value.empty()) Add(name + "=" + value);
}

}  // namespace db
