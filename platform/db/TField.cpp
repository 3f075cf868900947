#include "db/TField.h"

#include "db/TDataSet.h"
#include "forms/core/SysUtils.h"

namespace db {

TField::TField(TDataSet& dataSet, int index, std::string name, FieldType type, int size)
    : dataSet_(dataSet), index_(index), name_(std::move(name)), type_(type), size_(size) {}

const Variant& TField::Value() const {
  return dataSet_.FieldValue(index_);
}

void TField::SetValue(const Variant& v) {
  dataSet_.SetFieldValue(*this, v);
}

Variant TField::OldValue() const {
  return dataSet_.FieldOldValue(index_);
}

std::string TField::TextOf(const Variant& v) const {
  if (v.IsNull()) return std::string();
  switch (type_) {
    case FieldType::Date:
      return forms::DateToStr(v.AsDateTime());
    case FieldType::DateTime:
      return forms::DateTimeToStr(v.AsDateTime());
    case FieldType::Float:
    case FieldType::BCD:
      return v.IsNumeric() ? forms::FloatToStr(v.AsFloat()) : v.AsString();
    default:
      return v.AsString();
  }
}

int64_t TField::AsInteger() const {
  return Value().AsInteger();
}
double TField::AsFloat() const {
  return Value().AsFloat();
}
double TField::AsDateTime() const {
  return Value().AsDateTime();
}
bool TField::AsBoolean() const {
  return Value().AsBoolean();
}

void TField::SetAsString(const std::string& s) {
  SetValue(Variant(s));
}
void TField::SetAsInteger(int64_t v) {
  SetValue(Variant(v));
}
void TField::SetAsFloat(double v) {
  SetValue(Variant(v));
}
void TField::SetAsDateTime(double v) {
  SetValue(Variant::DateTime(v));
}
void TField::SetAsBoolean(bool v) {
  SetValue(Variant(v));
}
void TField::SetAsBlob(const std::string& bytes) {
  SetValue(Variant::Blob(bytes));
}

std::string TField::DisplayTextOf(const Variant& v) const {
  if (v.IsNull()) return std::string();
  if (!DisplayFormat.empty()) {
    if (IsNumeric()) return forms::FormatFloat(DisplayFormat, v.AsFloat());
    if (type_ == FieldType::DateTime || type_ == FieldType::Date)
      return forms::FormatDateTime(DisplayFormat, v.AsDateTime());
  }
  return TextOf(v);
}

std::string TField::Text() const {
  const Variant& v = Value();
  if (v.IsNull()) return std::string();
  if (!EditFormat.empty() && IsNumeric()) return forms::FormatFloat(EditFormat, v.AsFloat());
  return AsString();
}

}  // namespace db
