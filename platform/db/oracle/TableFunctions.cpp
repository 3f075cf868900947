#include "db/oracle/TableFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "db/oracle/Functions.h"
#include "db/oracle/Packages.h"

namespace db::oracle {

namespace {

struct ModuleData {
  std::shared_ptr<const TableFunctionEntry> entry;
  ConnectionContext* context = nullptr;
};

struct Table {
  sqlite3_vtab base{};
  ModuleData* data = nullptr;
};

struct Cursor {
  sqlite3_vtab_cursor base{};
  PackageArgs args;
  TableRows rows;
  size_t row = 0;
};

std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

int Connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char** err) {
  auto* data = static_cast<ModuleData*>(aux);
  std::string ddl = "CREATE TABLE x(";
  for (const TableColumn& c : data->entry->columns) ddl += Quoted(c.name) + " " + c.type + ", ";
  for (size_t i = 0; i < data->entry->paramCount; ++i) ddl += "kb_arg" + std::to_string(i + 1) + " HIDDEN, ";
  if (ddl.size() > 2 && ddl.compare(ddl.size() - 2, 2, ", ") == 0) ddl.resize(ddl.size() - 2);
  ddl += ")";
  int rc = sqlite3_declare_vtab(db, ddl.c_str());
  if (rc != SQLITE_OK) {
    *err = sqlite3_mprintf("%s", sqlite3_errmsg(db));
    return rc;
  }
  auto* t = new Table();
  t->data = data;
  *out = &t->base;
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* vtab) {
  delete reinterpret_cast<Table*>(vtab);
  return SQLITE_OK;
}

// The arguments are equality constraints on the hidden columns; idxNum marks which are given.
// A plan where a given argument is not yet usable (a join that has not produced its value) is
// refused, so that the engine scans the function after the tables its arguments come from.
int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  auto* t = reinterpret_cast<Table*>(vtab);
  const int first = static_cast<int>(t->data->entry->columns.size());
  // idxNum is a bit mask: at most 31 arguments.
  const int count = std::min(static_cast<int>(t->data->entry->paramCount), 31);
  std::vector<int> constraintOf(static_cast<size_t>(count), -1);
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    const int arg = c.iColumn - first;
    if (arg < 0 || arg >= count) continue;
    if (c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
    if (!c.usable) return SQLITE_CONSTRAINT;
    constraintOf[static_cast<size_t>(arg)] = i;
  }
  int mask = 0, next = 1;
  for (int arg = 0; arg < count; ++arg) {
    const int i = constraintOf[static_cast<size_t>(arg)];
    if (i < 0) continue;
    info->aConstraintUsage[i].argvIndex = next++;
    info->aConstraintUsage[i].omit = 1;
    mask |= 1 << arg;
  }
  info->idxNum = mask;
  info->estimatedCost = 1000.0;
  info->estimatedRows = 100;
  return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  auto* c = new Cursor();
  *out = &c->base;
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cur) {
  delete reinterpret_cast<Cursor*>(cur);
  return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* cur, int mask, const char*, int argc, sqlite3_value** argv) {
  auto* c = reinterpret_cast<Cursor*>(cur);
  auto* t = reinterpret_cast<Table*>(cur->pVtab);
  const TableFunctionEntry& entry = *t->data->entry;
  c->args.assign(entry.paramCount, Variant());
  int k = 0;
  for (size_t arg = 0; arg < entry.paramCount && arg < 31; ++arg)
    if ((mask & (1 << arg)) && k < argc) c->args[arg] = ToVariant(argv[k++]);
  c->rows.clear();
  c->row = 0;
  try {
    c->rows = entry.routine(*t->data->context->session, c->args);
  } catch (const std::exception& e) {
    sqlite3_free(t->base.zErrMsg);
    t->base.zErrMsg = sqlite3_mprintf("%s", e.what());
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* cur) {
  ++reinterpret_cast<Cursor*>(cur)->row;
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* cur) {
  auto* c = reinterpret_cast<Cursor*>(cur);
  return c->row >= c->rows.size();
}

int Column(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int column) {
  auto* c = reinterpret_cast<Cursor*>(cur);
  const auto& row = c->rows[c->row];
  const size_t columns = reinterpret_cast<Table*>(cur->pVtab)->data->entry->columns.size();
  const size_t i = static_cast<size_t>(column);
  if (i < columns)
    ResultValue(ctx, i < row.size() ? row[i] : Variant());
  else
    ResultValue(ctx, i - columns < c->args.size() ? c->args[i - columns] : Variant());
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(reinterpret_cast<Cursor*>(cur)->row + 1);
  return SQLITE_OK;
}

// Eponymous only (no xCreate): never made by CREATE VIRTUAL TABLE.
const sqlite3_module kModule = {
    .iVersion = 0,
    .xCreate = nullptr,
    .xConnect = Connect,
    .xBestIndex = BestIndex,
    .xDisconnect = Disconnect,
    .xDestroy = Disconnect,
    .xOpen = Open,
    .xClose = Close,
    .xFilter = Filter,
    .xNext = Next,
    .xEof = Eof,
    .xColumn = Column,
    .xRowid = Rowid,
    .xUpdate = nullptr,
    .xBegin = nullptr,
    .xSync = nullptr,
    .xCommit = nullptr,
    .xRollback = nullptr,
    .xFindFunction = nullptr,
    .xRename = nullptr,
    .xSavepoint = nullptr,
    .xRelease = nullptr,
    .xRollbackTo = nullptr,
    .xShadowName = nullptr,
};

}  // namespace

void RegisterTableFunctions(sqlite3* db, ConnectionContext* context) {
  for (auto& entry : Packages::Instance().TableFunctions()) {
    auto* data = new ModuleData{entry, context};
    std::string name = entry->name;
    for (char& ch : name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    sqlite3_create_module_v2(db, name.c_str(), &kModule, data,
                             [](void* p) { delete static_cast<ModuleData*>(p); });
  }
}

}  // namespace db::oracle
