#include "db/Variant.h"

#include <cmath>

#include "forms/core/SysUtils.h"

namespace db {

int64_t Variant::AsInteger() const {
  switch (type_) {
    case VarType::Null:
      return 0;
    case VarType::Integer:
    case VarType::Boolean:
      return i_;
    case VarType::Float:
    case VarType::DateTime:
      return static_cast<int64_t>(std::nearbyint(d_));
    case VarType::String:
    case VarType::Blob:
      return forms::StrToInt(s_);
  }
  return 0;
}

double Variant::AsFloat() const {
  switch (type_) {
    case VarType::Null:
      return 0;
    case VarType::Integer:
    case VarType::Boolean:
      return static_cast<double>(i_);
    case VarType::Float:
    case VarType::DateTime:
      return d_;
    case VarType::String:
    case VarType::Blob:
      return forms::StrToFloat(s_);
  }
  return 0;
}

double Variant::AsDateTime() const {
  if (type_ == VarType::String) return forms::StrToDateTime(s_);
  return AsFloat();
}

bool Variant::AsBoolean() const {
  switch (type_) {
    case VarType::Null:
      return false;
    case VarType::Integer:
    case VarType::Boolean:
      return i_ != 0;
    case VarType::Float:
    case VarType::DateTime:
      return d_ != 0;
    case VarType::String:
    case VarType::Blob: {
      if (s_ == "True" || s_ == "TRUE" || s_ == "true") return true;
      if (s_ == "False" || s_ == "FALSE" || s_ == "false") return false;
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
      return std::to_string(i_);
    case VarType::Boolean:
      return i_ ? "True" : "False";
    case VarType::Float:
      return forms::FloatToStr(d_);
    case VarType::DateTime:
      return forms::DateTimeToStr(d_);
    case VarType::String:
    case VarType::Blob:
      return s_;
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
      return i_ == o.i_;
    case VarType::Float:
    case VarType::DateTime:
      return d_ == o.d_;
    case VarType::String:
    case VarType::Blob:
      return s_ == o.s_;
  }
  return false;
}

}  // namespace db
