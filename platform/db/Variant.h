#pragma once
// A database value: Null, integer, float, text, date-time (day number), blob or Boolean.
// Texts are UTF-8. Dates are day numbers (days since 1899-12-30), stored as REAL in SQLite.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace db {

enum class VarType { Null, Integer, Float, String, DateTime, Blob, Boolean };

// The bytes of long texts of many values, kept together (a dataset's fetched rows): blocks that
// never move, all freed at once by Clear.
class TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  // A copy of the n bytes at p, valid until Clear.
  const char* Keep(const char* p, size_t n) {
    if (used_ + n > capacity_) NewBlock(n);
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, p, n);
    used_ += n;
    return at;
  }
  void Clear();

 private:
  void NewBlock(size_t n);

  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = 0, capacity_ = 0;  // of the last block
};

// 24 bytes. A text or blob of up to 16 bytes is held in the value itself; a longer one in memory
// of its own, or (set with a TextStore) in the store, which must then outlive the value and its
// moves. A copy always holds its own bytes.
class Variant {
 public:
  Variant() = default;
  Variant(int v) : type_(VarType::Integer) { v_.i = v; }
  Variant(int64_t v) : type_(VarType::Integer) { v_.i = v; }
  Variant(double v) : type_(VarType::Float) { v_.d = v; }
  Variant(bool v) : type_(VarType::Boolean) { v_.i = v ? 1 : 0; }
  Variant(const char* v) { SetText(v, std::char_traits<char>::length(v)); }
  Variant(const std::string& v) { SetText(v.data(), v.size()); }
  Variant(const Variant& o) { CopyFrom(o); }
  Variant(Variant&& o) noexcept { TakeFrom(o); }
  Variant& operator=(const Variant& o) {
    if (this != &o) {
      Variant copy(o);
      Release();
      TakeFrom(copy);
    }
    return *this;
  }
  Variant& operator=(Variant&& o) noexcept {
    if (this != &o) {
      Release();
      TakeFrom(o);
    }
    return *this;
  }
  ~Variant() {
    if (form_ == kOwned) delete[] v_.text.p;
  }

  static Variant Null() { return Variant(); }
  static Variant DateTime(double dayNumber) {
    Variant v;
    v.type_ = VarType::DateTime;
    v.v_.d = dayNumber;
    return v;
  }
  static Variant Blob(std::string_view bytes) {
    Variant v;
    v.SetBlob(bytes.data(), bytes.size());
    return v;
  }

  // The value becomes the one given, in place (no temporary value: a fetch fills its rows so).
  void SetNull() { Set(VarType::Null); }
  void SetInteger(int64_t v) { Set(VarType::Integer).v_.i = v; }
  void SetFloat(double v) { Set(VarType::Float).v_.d = v; }
  void SetDateTime(double dayNumber) { Set(VarType::DateTime).v_.d = dayNumber; }
  void SetBoolean(bool v) { Set(VarType::Boolean).v_.i = v ? 1 : 0; }
  void SetText(const char* p, size_t n) { SetBytes(VarType::String, p, n, nullptr); }
  void SetBlob(const char* p, size_t n) { SetBytes(VarType::Blob, p, n, nullptr); }
  // The same, a long value's bytes kept in `store`.
  void SetText(const char* p, size_t n, TextStore& store) { SetBytes(VarType::String, p, n, &store); }
  void SetBlob(const char* p, size_t n, TextStore& store) { SetBytes(VarType::Blob, p, n, &store); }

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
  // Raw bytes of a blob or text (empty for other values), valid while the value is unchanged.
  std::string_view Bytes() const {
    return form_ == kInline ? std::string_view(v_.small, small_) : std::string_view(v_.text.p, v_.text.n);
  }

  // Same type and value (Null equals Null).
  bool operator==(const Variant& o) const;
  bool operator!=(const Variant& o) const { return !(*this == o); }

 private:
  enum Form : uint8_t { kInline, kOwned, kStored };  // where a text's bytes are
  static constexpr size_t kSmall = 16;

  Variant& Set(VarType t) {
    Release();
    type_ = t;
    v_.i = 0;
    return *this;
  }
  void SetBytes(VarType t, const char* p, size_t n, TextStore* store) {
    // The bytes may be this value's own: they are copied before the old ones are let go.
    if (n <= kSmall && form_ != kOwned) {
      if (n) std::memmove(v_.small, p, n);
      form_ = kInline;
      small_ = static_cast<uint8_t>(n);
    } else if (n > kSmall && store) {
      const char* kept = store->Keep(p, n);
      Release();
      form_ = kStored;
      v_.text = {kept, n};
    } else {
      SetOwnBytes(p, n);
    }
    type_ = t;
  }
  void SetOwnBytes(const char* p, size_t n);  // a short text over an owned one, or a long one
  void CopyFrom(const Variant& o);
  void TakeFrom(Variant& o) noexcept {
    type_ = o.type_;
    form_ = o.form_;
    small_ = o.small_;
    v_ = o.v_;
    o.form_ = kInline;
    o.small_ = 0;
  }
  void Release() noexcept {
    if (form_ == kOwned) delete[] v_.text.p;
    form_ = kInline;
    small_ = 0;
  }

  VarType type_ = VarType::Null;
  Form form_ = kInline;
  uint8_t small_ = 0;  // length of an inline text
  union Payload {
    int64_t i;  // integers and Booleans
    double d;   // floats and dates
    struct {
      const char* p;
      size_t n;
    } text;
    char small[kSmall];
  } v_{0};
};

}  // namespace db
