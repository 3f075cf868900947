#include "db/Variant.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "forms/core/Exception.h"

namespace db {

namespace {

// Provisional conversions with the Brazilian settings until the process format settings land.
std::string FloatText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  std::string s = buf;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

double ParseFloat(const std::string& s) {
  std::string t = s;
  for (char& c : t)
    if (c == ',') c = '.';
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  while (end && *end == ' ') ++end;
  if (t.empty() || !end || *end) throw forms::EConvertError("'" + s + "' is not a valid floating point value");
  return v;
}

int64_t ParseInt(const std::string& s) {
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  while (end && *end == ' ') ++end;
  if (s.empty() || !end || *end) throw forms::EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

std::string DateText(double dt) {
  // Civil date from the day number (days since 1899-12-30).
  long long days = static_cast<long long>(std::floor(dt));
  double frac = dt - static_cast<double>(days);
  long long z = days - 25569 + 719468;  // to days since 1970-01-01, then the civil algorithm
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[128];
  long long secs = std::llround(frac * 86400.0);
  if (secs == 0)
    std::snprintf(buf, sizeof buf, "%02lld/%02lld/%04lld", d, m, y);
  else
    std::snprintf(buf, sizeof buf, "%02lld/%02lld/%04lld %02lld:%02lld:%02lld", d, m, y, secs / 3600, secs / 60 % 60,
                  secs % 60);
  return buf;
}

}  // namespace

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
      return ParseInt(s_);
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
      return ParseFloat(s_);
  }
  return 0;
}

double Variant::AsDateTime() const { return AsFloat(); }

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
      return FloatText(d_);
    case VarType::DateTime:
      return DateText(d_);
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
