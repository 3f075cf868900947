#include "db/oracle/Packages.h"

#include <mutex>

#include "db/EDatabaseError.h"

namespace db::oracle {

namespace {

std::string UpperName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '"') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

}  // namespace

Packages& Packages::Instance() {
  static Packages registry;
  return registry;
}

void Packages::Register(PackageEntry entry) {
  std::string key = UpperName(entry.name);
  auto shared = std::make_shared<const PackageEntry>(std::move(entry));
  std::unique_lock lock(mutex_);
  entries_[key] = std::move(shared);
}

void Packages::RegisterFunction(const std::string& name, std::vector<ParamMode> params, PackageRoutine routine) {
  Register(PackageEntry{name, true, std::move(params), false, std::move(routine)});
}

void Packages::RegisterProcedure(const std::string& name, std::vector<ParamMode> params, PackageRoutine routine) {
  Register(PackageEntry{name, false, std::move(params), false, std::move(routine)});
}

std::shared_ptr<const PackageEntry> Packages::Find(const std::string& name) const {
  std::string key = UpperName(name);
  std::shared_lock lock(mutex_);
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : it->second;
}

Variant Packages::Call(Session& session, const std::string& name, PackageArgs& args) const {
  auto entry = Find(name);
  if (!entry) throw EDatabaseError("PLS-00201: identifier '" + UpperName(name) + "' must be declared");
  if (!entry->variadic) {
    if (args.size() > entry->params.size())
      throw EDatabaseError("PLS-00306: wrong number or types of arguments in call to '" + UpperName(name) + "'");
    args.resize(entry->params.size());
  }
  return entry->routine(session, args);
}

}  // namespace db::oracle
