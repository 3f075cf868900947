#include "db/Variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "forms/core/SysUtils.h"

namespace db {

void TextStore::NewBlock(size_t n) {
  // Blocks grow with the result (up to 1 MiB each), so small results stay small.
  const size_t next = std::min<size_t>(blocks_.empty() ? 4096 : capacity_ * 2, size_t{1} << 20);
  const size_t capacity = std::max(next, n);
  std::unique_ptr<char[]> block(new char[capacity]);
  blocks_.push_back(std::move(block));
  capacity_ = capacity;
  used_ = 0;
}

void TextStore::Clear() {
  blocks_.clear();
  used_ = capacity_ = 0;
}

void Variant::SetOwnBytes(const char* p, size_t n) {
  if (n <= kSmall) {
    char small[kSmall];
    if (n) std::memcpy(small, p, n);
    Release();
    if (n) std::memcpy(v_.small, small, n);
    small_ = static_cast<uint8_t>(n);
  } else {
    char* own = new char[n];
    std::memcpy(own, p, n);
    Release();
    form_ = kOwned;
    v_.text = {own, n};
  }
}

void Variant::CopyFrom(const Variant& o) {
  type_ = o.type_;
  if (o.form_ == kInline) {
    small_ = o.small_;
    v_ = o.v_;
  } else {
    char* own = new char[o.v_.text.n];
    std::memcpy(own, o.v_.text.p, o.v_.text.n);
    form_ = kOwned;
    v_.text = {own, o.v_.text.n};
  }
}

int64_t Variant::AsInteger() const {
  switch (type_) {
    case VarType::Null:
      return 0;
    case VarType::Integer:
    case VarType::Boolean:
      return v_.i;
    case VarType::Float:
    case VarType::DateTime:
      return static_cast<int64_t>(std::nearbyint(v_.d));
    case VarType::String:
    case VarType::Blob:
      return forms::StrToInt(std::string(Bytes()));
  }
  return 0;
}

double Variant::AsFloat() const {
  switch (type_) {
    case VarType::Null:
      return 0;
    case VarType::Integer:
    case VarType::Boolean:
      return static_cast<double>(v_.i);
    case VarType::Float:
    case VarType::DateTime:
      return v_.d;
    case VarType::String:
    case VarType::Blob:
      return forms::StrToFloat(std::string(Bytes()));
  }
  return 0;
}

double Variant::AsDateTime() const {
  if (type_ == VarType::String) return forms::StrToDateTime(std::string(Bytes()));
  return AsFloat();
}

bool Variant::AsBoolean() const {
  switch (type_) {
    case VarType::Null:
      return false;
    case VarType::Integer:
    case VarType::Boolean:
      return v_.i != 0;
    case VarType::Float:
    case VarType::DateTime:
      return v_.d != 0;
    case VarType::String:
    case VarType::Blob: {
      const std::string_view s = Bytes();
      if (s == "True" || s == "TRUE" || s == "true") return true;
      if (s == "False" || s == "FALSE" || s == "false") return false;
      return AsFloat() != 0;
    }
  }
  return false;
}

std::string Variant::AsString() const {
  switch (type_) {
    case VarType::Null:
      return std::string();
    case VarType::Integer:
      return std::to_string(v_.i);
    case VarType::Boolean:
      return v_.i ? "True" : "False";
    case VarType::Float:
      return forms::FloatToStr(v_.d);
    case VarType::DateTime:
      return forms::DateTimeToStr(v_.d);
    case VarType::String:
    case VarType::Blob:
      return std::string(Bytes());
  }
  return std::string();
}

bool Variant::operator==(const Variant& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case VarType::Null:
      return true;
    case VarType::Integer:
    case VarType::Boolean:
      return v_.i == o.v_.i;
    case VarType::Float:
    case VarType::DateTime:
      return v_.d == o.v_.d;
    case VarType::String:
    case VarType::Blob:
      return Bytes() == o.Bytes();
  }
  return false;
}

}  // namespace db
