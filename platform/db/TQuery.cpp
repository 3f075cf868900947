#include "db/TQuery.h"

#include "db/TDatabase.h"

namespace db {

// ---------------------------------------------------------------------------------------------
// Parameters

void TParam::SetValue(const Variant& v) {
  value_ = v;
  switch (v.Type()) {
    case VarType::Null:
      break;
    case VarType::Integer:
      type_ = FieldType::Integer;
      break;
    case VarType::Float:
      type_ = FieldType::Float;
      break;
    case VarType::String:
      type_ = FieldType::String;
      break;
    case VarType::DateTime:
      type_ = FieldType::DateTime;
      break;
    case VarType::Blob:
      type_ = FieldType::Blob;
      break;
    case VarType::Boolean:
      type_ = FieldType::Boolean;
      break;
  }
}

TParam* TParams::FindParam(const std::string& name) const {
  for (const auto& p : items_)
    if (SameName(p->Name(), name)) return p.get();
  return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) const {
  if (TParam* p = FindParam(name)) return *p;
  throw EDatabaseError("Parameter '" + name + "' not found");
}

void TParams::Parse(const std::string& sql) {
  std::vector<std::unique_ptr<TParam>> items;
  for (const std::string& name : ParamNamesOf(sql)) {
    std::unique_ptr<TParam> keep;
    for (auto& p : items_)
      if (p && SameName(p->Name(), name)) {
        keep = std::move(p);
        break;
      }
    items.push_back(keep ? std::move(keep) : std::make_unique<TParam>(name));
  }
  items_ = std::move(items);
}

ParamValues TParams::Values() const {
  ParamValues values;
  values.reserve(items_.size());
  for (const auto& p : items_) values.emplace_back(p->Name(), p->Value());
  return values;
}

// ---------------------------------------------------------------------------------------------
// Query

TQuery::TQuery(std::string name) : TDataSet(std::move(name)) {
  SQL.OnChange = [this] { SqlChanged(); };
}

TQuery::~TQuery() {
  Close();
  UnPrepare();
  SQL.OnChange = nullptr;
}

void TQuery::SqlChanged() {
  Close();
  UnPrepare();
  Params.Parse(SQL.Text());
}

TDatabase* TQuery::Database() const {
  return TDatabase::Find(DatabaseName);
}

Session& TQuery::GetSession() const {
  TDatabase* db = Database();
  if (!db) throw EDatabaseError(Prefix() + "Database '" + DatabaseName + "' not found");
  return db->SessionForStatement();
}

void TQuery::Prepare() {
  if (statement_) return;
  Session& s = GetSession();
  statement_ = s.Prepare(SQL.Text());
  registeredOn_ = Database();
  registeredOn_->Register(this);
}

void TQuery::UnPrepare() {
  statement_.reset();
  if (registeredOn_ && !Active()) {
    registeredOn_->Unregister(this);
    registeredOn_ = nullptr;
  }
}

void TQuery::InternalOpen() {
  Session& s = GetSession();
  if (!registeredOn_) {
    registeredOn_ = Database();
    registeredOn_->Register(this);
  }
  std::lock_guard<std::recursive_mutex> lock(s.Mutex());
  std::unique_ptr<Statement> local;
  Statement* st = statement_.get();
  if (!st) {
    local = s.Prepare(SQL.Text());
    st = local.get();
  }
  if (st->ColumnCount() == 0) throw EDatabaseError(Prefix() + "Error creating cursor handle");
  st->Bind(Params.Values());
  const int n = st->ColumnCount();
  std::vector<ColumnDef> columns(n);
  for (int i = 0; i < n; ++i) columns[i] = {st->ColumnName(i), st->DeclaredType(i), st->ColumnSize(i)};
  try {
    struct Fetch {
      TQuery* query;
      int width;
    } fetch{this, n};
    st->ReadRows([](void* f) { return static_cast<Fetch*>(f)->query->NewRow(static_cast<Fetch*>(f)->width); },
                 &fetch, &FetchedTexts());
  } catch (...) {
    st->Reset();
    throw;
  }
  st->Reset();
  // An expression whose type the dialect does not know is typed by the kind of its values, all of
  // them, never by one row's: a number is a floating field whatever its value, as the server's
  // driver types a NUMBER of no declared scale (SUM, ROUND, COUNT, TO_NUMBER), so that a whole
  // first value does not make the column an integer one that cuts the decimals of the others.
  // Values of several kinds, or none at all, make a text column.
  for (int i = 0; i < n; ++i) {
    if (columns[i].type != FieldType::Unknown) continue;
    const TQuery& self = *this;
    bool numero = false, data = false, bytes = false, logico = false, texto = false;
    for (const Row& r : self.Rows()) {
      switch (self.Values(r)[i].Type()) {
        case VarType::Null:
          break;
        case VarType::Integer:
        case VarType::Float:
          numero = true;
          break;
        case VarType::DateTime:
          data = true;
          break;
        case VarType::Blob:
          bytes = true;
          break;
        case VarType::Boolean:
          logico = true;
          break;
        case VarType::String:
          texto = true;
          break;
      }
    }
    const int tipos = numero + data + bytes + logico + texto;
    columns[i].type = tipos != 1 || texto ? FieldType::String
                      : numero            ? FieldType::Float
                      : data              ? FieldType::DateTime
                      : bytes             ? FieldType::Blob
                                          : FieldType::Boolean;
  }
  DefineFields(columns);
}

void TQuery::InternalClose() {
  if (registeredOn_ && !statement_) {
    registeredOn_->Unregister(this);
    registeredOn_ = nullptr;
  }
}

void TQuery::ExecSQL() {
  Session& s = GetSession();
  std::lock_guard<std::recursive_mutex> lock(s.Mutex());
  std::unique_ptr<Statement> local;
  Statement* st = statement_.get();
  if (!st) {
    local = s.Prepare(SQL.Text());
    st = local.get();
  }
  rowsAffected_ = st->Execute(Params.Values());
  for (const auto& [name, value] : st->OutValues())
    if (TParam* p = Params.FindParam(name)) p->SetValue(value);
}

void TQuery::RunAtomically(const std::function<void()>& apply) {
  GetSession().Atomically(apply);
}

}  // namespace db
