#include "report/DataSource.h"

#include <cmath>

#include "forms/core/SysUtils.h"

namespace report {

MemorySource::Value::Value(double n) : null(false), number(n) {}

void MemorySource::AddRow(std::vector<Value> row) {
  row.resize(columns_.size());
  rows_.push_back(std::move(row));
}

void MemorySource::Next() {
  if (current_ < static_cast<int>(rows_.size())) ++current_;
}

void MemorySource::Prior() {
  if (current_ > 0) --current_;
}

int MemorySource::FieldIndex(const std::string& name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (forms::SameText(columns_[i].name, name)) return static_cast<int>(i);
  return -1;
}

const MemorySource::Value& MemorySource::Cell(int field) const {
  static const Value null;
  if (rows_.empty()) return null;
  // Past the last row the fields still read the last row, as a dataset's do.
  const size_t row = static_cast<size_t>(std::min<int>(current_, static_cast<int>(rows_.size()) - 1));
  return rows_[row].at(static_cast<size_t>(field));
}

std::string MemorySource::Text(int field) const {
  const Value& v = Cell(field);
  if (v.null) return "";
  if (!v.text.empty()) return v.text;
  switch (Kind(field)) {
    case FieldKind::Integer:
      return forms::IntToStr(static_cast<int64_t>(std::llround(v.number)));
    case FieldKind::Float:
      return forms::FloatToStr(v.number);
    case FieldKind::DateTime:
      return v.number == std::floor(v.number) ? forms::DateToStr(v.number) : forms::DateTimeToStr(v.number);
    default:
      return v.text;
  }
}

}  // namespace report
