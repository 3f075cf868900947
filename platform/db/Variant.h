#pragma once
// A database value: Null, integer, float, text, date-time (day number), blob or Boolean.
// Texts are UTF-8. Dates are day numbers (days since 1899-12-30), stored as REAL in SQLite.
#include <cstdint>
#include <string>

namespace db {

enum class VarType { Null, Integer, Float, String, DateTime, Blob, Boolean };

class Variant {
 public:
  Variant() = default;
  Variant(int v) : type_(VarType::Integer), i_(v) {}
  Variant(int64_t v) : type_(VarType::Integer), i_(v) {}
  Variant(double v) : type_(VarType::Float), d_(v) {}
  Variant(bool v) : type_(VarType::Boolean), i_(v ? 1 : 0) {}
  Variant(const char* v) : type_(VarType::String), s_(v) {}
  Variant(std::string v) : type_(VarType::String), s_(std::move(v)) {}
  static Variant Null() { return Variant(); }
  static Variant DateTime(double dayNumber) {
    Variant v;
    v.type_ = VarType::DateTime;
    v.d_ = dayNumber;
    return v;
  }
  static Variant Blob(std::string bytes) {
    Variant v;
    v.type_ = VarType::Blob;
    v.s_ = std::move(bytes);
    return v;
  }

  // The value becomes the one given, in place (no temporary value: a fetch fills its rows so).
  void SetNull() { Set(VarType::Null); }
  void SetInteger(int64_t v) { Set(VarType::Integer).i_ = v; }
  void SetFloat(double v) { Set(VarType::Float).d_ = v; }
  void SetDateTime(double dayNumber) { Set(VarType::DateTime).d_ = dayNumber; }
  void SetBoolean(bool v) { Set(VarType::Boolean).i_ = v ? 1 : 0; }
  void SetText(const char* p, size_t n) { SetBytes(VarType::String, p, n); }
  void SetBlob(const char* p, size_t n) { SetBytes(VarType::Blob, p, n); }

  VarType Type() const { return type_; }
  bool IsNull() const { return type_ == VarType::Null; }
  bool IsNumeric() const { return type_ == VarType::Integer || type_ == VarType::Float; }

  // Conversions follow the process format settings (decimal separator, short date format).
  // A conversion that cannot be made raises forms::EConvertError; Null gives 0 or "".
  int64_t AsInteger() const;
  double AsFloat() const;
  double AsDateTime() const;
  bool AsBoolean() const;
  std::string AsString() const;
  // Raw bytes of a blob or text.
  const std::string& Bytes() const { return s_; }

  // Same type and value (Null equals Null).
  bool operator==(const Variant& o) const;
  bool operator!=(const Variant& o) const { return !(*this == o); }

 private:
  Variant& Set(VarType t) {
    type_ = t;
    i_ = 0;
    s_.clear();
    return *this;
  }
  void SetBytes(VarType t, const char* p, size_t n) {
    type_ = t;
    i_ = 0;
    s_.assign(p, n);
  }

  VarType type_ = VarType::Null;
  union {  // integers and Booleans use i_, floats and dates d_
    int64_t i_ = 0;
    double d_;
  };
  std::string s_;
};

}  // namespace db
