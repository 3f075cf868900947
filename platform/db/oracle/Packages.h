#pragma once
// The registry of server-side routines: package procedures and functions (and stand-alone ones)
// written in C++ and registered by their dotted name ("VESKA.PKG_VESKA.GET_EMPRESA"). Names are
// matched without regard to case. Blocks call them as statements or inside expressions; SQL
// calls the functions through the dialect, which looks the name up here at run time.
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/Variant.h"

namespace db {
class Session;
}

namespace db::oracle {

enum class ParamMode { In, Out, InOut };

// The arguments of one call, in order. OUT and IN OUT arguments are written in place by the
// routine; the caller copies them back into its variables.
using PackageArgs = std::vector<Variant>;

// A routine gets the session it runs on (its user, its package state) and its arguments; a
// function returns its value, a procedure returns Null. Failures raise db::EDatabaseError.
using PackageRoutine = std::function<Variant(Session& session, PackageArgs& args)>;

struct PackageEntry {
  std::string name;  // dotted name as registered
  bool isFunction = false;
  // Declared parameters; a call may pass fewer (the rest are Null, as defaults). Empty with
  // `variadic` set: any number of IN arguments.
  std::vector<ParamMode> params;
  bool variadic = false;
  PackageRoutine routine;
  // The routine changes no table (only the session's own state): a block that does nothing but
  // call it runs without taking the database's write lock.
  bool writesNothing = false;
};

// A table function: a routine that returns rows, used in a query's FROM as
// TABLE(SCHEMA.PKG.NAME(args...)). Its columns are fixed when it is registered; each column's
// declared type ("NUMBER(10)", "VARCHAR2(60)", "DATE") gives the field type of the result.
struct TableColumn {
  std::string name;
  std::string type;
};
using TableRows = std::vector<std::vector<Variant>>;
// Gets the session and the arguments (missing ones Null); returns the rows, each with one value
// per column in order. Failures raise db::EDatabaseError.
using TableRoutine = std::function<TableRows(Session& session, const PackageArgs& args)>;

struct TableFunctionEntry {
  std::string name;  // dotted name as registered
  std::vector<TableColumn> columns;
  size_t paramCount = 0;
  TableRoutine routine;
};

class Packages {
 public:
  // The process-wide registry.
  static Packages& Instance();

  // Registers (or replaces) a routine.
  void Register(PackageEntry entry);
  void RegisterFunction(const std::string& name, std::vector<ParamMode> params, PackageRoutine routine);
  void RegisterProcedure(const std::string& name, std::vector<ParamMode> params, PackageRoutine routine,
                         bool writesNothing = false);

  // Registers (or replaces) a table function. Sessions opened afterwards can use it (each
  // connection declares the table functions known when it opens).
  void RegisterTableFunction(const std::string& name, std::vector<TableColumn> columns, size_t paramCount,
                             TableRoutine routine);
  std::shared_ptr<const TableFunctionEntry> FindTableFunction(const std::string& name) const;
  std::vector<std::shared_ptr<const TableFunctionEntry>> TableFunctions() const;

  // The routine of that dotted name, or nullptr. The returned entry stays valid for the life of
  // the process (entries are never removed, only replaced by a new one).
  std::shared_ptr<const PackageEntry> Find(const std::string& name) const;
  bool Exists(const std::string& name) const { return Find(name) != nullptr; }

  // Calls a routine by name: checks the argument count and raises Oracle's errors for an
  // unknown name ("PLS-00201: identifier 'X' must be declared") or a wrong count
  // ("PLS-00306: wrong number or types of arguments in call to 'X'").
  Variant Call(Session& session, const std::string& name, PackageArgs& args) const;

 private:
  Packages() = default;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const PackageEntry>> entries_;       // by upper-case name
  std::unordered_map<std::string, std::shared_ptr<const TableFunctionEntry>> tables_;  // by upper-case name
};

}  // namespace db::oracle
