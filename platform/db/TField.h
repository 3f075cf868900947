#pragma once
// A field of a dataset: one column of the current record, typed from the result.
#include <cstdint>
#include <functional>
#include <string>

#include "db/Dialect.h"
#include "db/Variant.h"

namespace db {

class TDataSet;

class TField {
 public:
  TField(TDataSet& dataSet, int index, std::string name, FieldType type, int size);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet& DataSet() const { return dataSet_; }
  // Position in the dataset's field list (0-based) and its number (1-based).
  int Index() const { return index_; }
  int FieldNo() const { return index_ + 1; }
  const std::string& FieldName() const { return name_; }
  FieldType DataType() const { return type_; }
  int Size() const { return size_; }
  bool IsBlob() const { return type_ == FieldType::Blob || type_ == FieldType::Memo; }
  bool IsNumeric() const {
    return type_ == FieldType::Integer || type_ == FieldType::Float || type_ == FieldType::BCD;
  }

  const std::string& DisplayLabel() const { return displayLabel_.empty() ? name_ : displayLabel_; }
  void SetDisplayLabel(const std::string& s) { displayLabel_ = s; }
  // FormatFloat mask for numbers, FormatDateTime pattern for dates.
  std::string DisplayFormat;
  std::string EditFormat;
  bool Required = false;
  bool ReadOnly = false;
  bool Visible = true;
  int DisplayWidth = 0;

  // The current record's value (the edit buffer while editing or inserting).
  const Variant& Value() const;
  void SetValue(const Variant& v);
  Variant AsVariant() const { return Value(); }
  void SetAsVariant(const Variant& v) { SetValue(v); }
  bool IsNull() const { return Value().IsNull(); }
  void Clear() { SetValue(Variant()); }

  std::string AsString() const { return TextOf(Value()); }
  std::string TextOf(const Variant& v) const;
  int64_t AsInteger() const;
  double AsFloat() const;
  double AsDateTime() const;
  bool AsBoolean() const;
  void SetAsString(const std::string& s);
  void SetAsInteger(int64_t v);
  void SetAsFloat(double v);
  void SetAsDateTime(double v);
  void SetAsBoolean(bool v);
  // Raw bytes of a blob or memo.
  void SetAsBlob(const std::string& bytes);

  // The text shown by controls: the display format applied, "" for Null.
  std::string DisplayText() const { return DisplayTextOf(Value()); }
  // The same for any value of this field (a grid painting rows other than the current one).
  std::string DisplayTextOf(const Variant& v) const;
  // The text an editor starts from (the edit format, else the plain text).
  std::string Text() const;

  // The value before the changes of the record (the value read from the database, kept
  // across cached changes until they are committed).
  Variant OldValue() const;
  Variant NewValue() const { return Value(); }

  // A blob or memo changed since the record was put into edit or insert state.
  bool Modified() const { return modified_; }
  void SetModified(bool m) { modified_ = m; }

  std::function<void(TField&)> OnChange;
  std::function<void(TField&)> OnValidate;

 private:
  friend class TDataSet;
  TDataSet& dataSet_;
  int index_;
  std::string name_;
  FieldType type_;
  int size_;
  std::string displayLabel_;
  bool modified_ = false;
};

}  // namespace db
