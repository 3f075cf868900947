#include "db/oracle/Packages.h"

#include <mutex>

#include "db/EDatabaseError.h"

namespace db::oracle {

namespace {

std::string UpperName(const std::string& name) {
  // Written in place and cut to length once: every registration and every call names a routine.
  std::string out(name.size(), '\0');
  size_t n = 0;
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '"') continue;
    out[n++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  out.resize(n);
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

void Packages::RegisterFunction(const std::string& name, std::vector<ParamMode> params,
                                PackageRoutine routine) {
  Register(PackageEntry{name, true, std::move(params), false, std::move(routine)});
}

void Packages::RegisterProcedure(const std::string& name, std::vector<ParamMode> params,
                                 PackageRoutine routine, bool writesNothing) {
  Register(PackageEntry{name, false, std::move(params), false, std::move(routine), writesNothing});
}

void Packages::RegisterTableFunction(const std::string& name, std::vector<TableColumn> columns,
                                     size_t paramCount, TableRoutine routine) {
  auto entry = std::make_shared<const TableFunctionEntry>(
      TableFunctionEntry{name, std::move(columns), paramCount, std::move(routine)});
  std::unique_lock lock(mutex_);
  tables_[UpperName(name)] = std::move(entry);
}

std::shared_ptr<const TableFunctionEntry> Packages::FindTableFunction(const std::string& name) const {
  std::string key = UpperName(name);
  std::shared_lock lock(mutex_);
  auto it = tables_.find(key);
  return it == tables_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<const TableFunctionEntry>> Packages::TableFunctions() const {
  std::shared_lock lock(mutex_);
  std::vector<std::shared_ptr<const TableFunctionEntry>> out;
  out.reserve(tables_.size());
  for (const auto& [key, entry] : tables_) out.push_back(entry);
  return out;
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
      throw EDatabaseError("PLS-00306: wrong number or types of arguments in call to '" + UpperName(name) +
                           "'");
    args.resize(entry->params.size());
  }
  return entry->routine(session, args);
}

}  // namespace db::oracle
