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

void TUpdateSQL::Apply(TUpdateKind kind, const Variant* values, const Variant* old) {
  auto* query = dynamic_cast<TQuery*>(dataSet_);
  if (!query) throw EDatabaseError(Name + ": No dataset to apply the updates of");
  Prepared& p = prepared_[static_cast<int>(kind)];
  const TStrings& lines = SQL(kind);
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
  if (p.empty) return;
  Statement& st = *p.statement;
  static const Variant null;
  for (size_t k = 0; k < p.binds.size(); ++k) {
    auto [index, isOld] = p.binds[k];
    const Variant* v = &null;
    if (index >= 0) v = isOld ? (old ? &old[index] : &null) : &values[index];
    st.BindAt(k, *v);
  }
  while (st.Step()) {
  }
  st.Reset();
}

}  // namespace db
