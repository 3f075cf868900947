#include "db/TUpdateSQL.h"

#include <cctype>

#include "db/TQuery.h"

namespace db {

bool OnlyComments(const std::string& s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    if (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ';') {
      ++i;
    } else if (s.compare(i, 2, "--") == 0) {
      while (i < n && s[i] != '\n') ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t end = s.find("*/", i + 2);
      if (end == std::string::npos) return false;
      i = end + 2;
    } else {
      return false;
    }
  }
  return true;
}

TUpdateSQL::~TUpdateSQL() {
  Finish();
  if (dataSet_) dataSet_->SetUpdateObject(nullptr);
}

void TUpdateSQL::Finish() {
  for (auto& p : prepared_) {
    p = Prepared();
  }
}

Statement* TUpdateSQL::Prepare(Prepared& p, const TStrings& lines) {
  auto* query = dynamic_cast<TQuery*>(dataSet_);
  if (!query) throw EDatabaseError(Name + ": No dataset to apply the updates of");
  if (p.version != lines.Version()) {
    p = Prepared();
    p.version = lines.Version();
    std::string text = lines.Text();
    if (OnlyComments(text)) {
      if (text.find_first_not_of(" \t\r\n;") == std::string::npos)
        throw EDatabaseError((Name.empty() ? std::string() : Name + ": ") + "No SQL statement available");
      p.empty = true;
    } else {
      p.statement = query->GetSession().Prepare(text);
      for (const std::string& name : p.statement->ParamNames()) {
        bool isOld = name.size() > 4 && SameName(name.substr(0, 4), "OLD_");
        std::string fieldName = isOld ? name.substr(4) : name;
        for (const auto& [bind, field] : ParamFields)
          if (SameName(bind, fieldName)) fieldName = field;
        TField* f = query->FindField(fieldName);
        p.binds.emplace_back(f ? f->Index() : -1, isOld);
      }
    }
  }
  return p.empty ? nullptr : p.statement.get();
}

void TUpdateSQL::Bind(Prepared& p, const Variant* values, const Variant* old) {
  static const Variant null;
  p.values.resize(p.binds.size());
  for (size_t k = 0; k < p.binds.size(); ++k) {
    auto [index, isOld] = p.binds[k];
    const Variant* v = &null;
    if (index >= 0) v = isOld ? (old ? &old[index] : &null) : &values[index];
    p.values[k] = v;
  }
  p.statement->BindEach(p.values.data(), p.values.size());
}

bool TUpdateSQL::Refresh(const Variant* values, const Variant* old,
                         std::vector<std::pair<int, Variant>>& fields) {
  fields.clear();
  if (RefreshSQL.Count() == 0) return false;
  Prepared& p = prepared_[3];
  Statement* st = Prepare(p, RefreshSQL);
  if (!st) return false;
  Bind(p, values, old);
  struct Reset {
    Statement* s;
    ~Reset() { s->Reset(); }
  } reset{st};
  if (!st->Step()) return false;
  std::vector<Variant> row(static_cast<size_t>(st->ColumnCount()));
  st->ReadRow(row.data());
  for (int i = 0; i < st->ColumnCount(); ++i)
    if (TField* f = dataSet_->FindField(st->ColumnName(i)))
      fields.emplace_back(f->Index(), std::move(row[static_cast<size_t>(i)]));
  return true;
}

void TUpdateSQL::Apply(TUpdateKind kind, const Variant* values, const Variant* old) {
  const TStrings& lines = SQL(kind);
  Prepared& p = prepared_[static_cast<int>(kind)];
  Statement* statement = Prepare(p, lines);
  if (!statement) return;
  Statement& st = *statement;
  Bind(p, values, old);
  while (st.Step()) {
  }
  const int64_t changed = st.Changes();
  st.Reset();
  // A modify or delete names one row by its key: no row means another session changed or
  // deleted it since it was read, more than one means the key did not name a row. Either way
  // the change is not what the user saw, so the apply fails (and undoes itself) instead of
  // reporting a save that nothing holds.
  if (kind != TUpdateKind::ukInsert && st.Kind() == Translation::Kind::Dml && changed != 1) {
    // The application's own message for a row changed elsewhere is the operator's, as it stands;
    // the engine's texts name the update object they come from.
    const std::string origem = Name.empty() ? std::string() : Name + ": ";
    EDatabaseError error(
        changed == 0 ? (ChangedElsewhereMessage.empty()
                            ? origem + "Update failed: the record was changed or deleted by another user"
                            : ChangedElsewhereMessage)
                     : origem + "Update failed: " + std::to_string(changed) +
                           " records changed where the key names one");
    error.SetStatement(lines.Text());
    throw error;
  }
}

}  // namespace db
