#include "net/Json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace net {

JsonValue& JsonValue::Add(std::string name, JsonValue value) {
  if (kind_ != Kind::Object) throw EJsonError("JSON value is not an object");
  members_.emplace_back(std::move(name), std::move(value));
  return members_.back().second;
}

const JsonValue* JsonValue::Find(const std::string& name) const {
  for (const auto& m : members_)
    if (m.first == name) return &m.second;
  return nullptr;
}

JsonValue& JsonValue::Push(JsonValue value) {
  if (kind_ != Kind::Array) throw EJsonError("JSON value is not an array");
  items_.push_back(std::move(value));
  return items_.back();
}

void WriteJsonString(std::string& out, const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

int64_t JsonValue::AsInteger() const {
  if (kind_ != Kind::Float) return int_;
  // Converting a double outside the int64 range is undefined: hold it to the range.
  if (std::isnan(float_)) return 0;
  if (float_ >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (float_ < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(float_);
}

void JsonValue::WriteTo(std::string& out) const {
  switch (kind_) {
    case Kind::Null:
      out += "null";
      break;
    case Kind::Bool:
      out += int_ ? "true" : "false";
      break;
    case Kind::Integer:
      if (!string_.empty())
        out += string_;
      else
        out += std::to_string(int_);
      break;
    case Kind::Float: {
      if (!string_.empty()) {
        out += string_;
        break;
      }
      if (!std::isfinite(float_)) {
        out += "null";  // JSON has no infinities or NaN
        break;
      }
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, float_);
      out.append(buf, r.ptr);
      break;
    }
    case Kind::String:
      WriteJsonString(out, string_);
      break;
    case Kind::Array: {
      out += '[';
      for (size_t i = 0; i < items_.size(); ++i) {
        if (i) out += ',';
        items_[i].WriteTo(out);
      }
      out += ']';
      break;
    }
    case Kind::Object: {
      out += '{';
      for (size_t i = 0; i < members_.size(); ++i) {
        if (i) out += ',';
        WriteJsonString(out, members_[i].first);
        out += ':';
        members_[i].second.WriteTo(out);
      }
      out += '}';
      break;
    }
  }
}

std::string JsonValue::ToString() const {
  std::string out;
  WriteTo(out);
  return out;
}

namespace {

constexpr int kMaxDepth = 256;

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  JsonValue Document() {
    SkipBlanks();
    JsonValue v = Value(0);
    SkipBlanks();
    if (pos_ != s_.size()) Fail("unexpected text after the value");
    return v;
  }

 private:
  [[noreturn]] void Fail(const char* what) {
    throw EJsonError("Invalid JSON at position " + std::to_string(pos_ + 1) + ": " + what);
  }

  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }

  bool Literal(const char* word) {
    size_t n = std::strlen(word);
    if (s_.compare(pos_, n, word) != 0) return false;
    pos_ += n;
    return true;
  }

  JsonValue Value(int depth) {
    if (depth > kMaxDepth) Fail("nested too deeply");
    if (pos_ >= s_.size()) Fail("value expected");
    char c = s_[pos_];
    if (c == '{') return ObjectValue(depth);
    if (c == '[') return ArrayValue(depth);
    if (c == '"') return JsonValue(StringValue());
    if (c == '-' || (c >= '0' && c <= '9')) return Number();
    if (Literal("true")) return JsonValue(true);
    if (Literal("false")) return JsonValue(false);
    if (Literal("null")) return JsonValue();
    Fail("value expected");
  }

  JsonValue ObjectValue(int depth) {
    JsonValue obj = JsonValue::Object();
    ++pos_;
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return obj;
    }
    for (;;) {
      SkipBlanks();
      if (pos_ >= s_.size() || s_[pos_] != '"') Fail("member name expected");
      std::string name = StringValue();
      SkipBlanks();
      if (pos_ >= s_.size() || s_[pos_] != ':') Fail("':' expected");
      ++pos_;
      SkipBlanks();
      obj.Add(std::move(name), Value(depth + 1));
      SkipBlanks();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        return obj;
      }
      Fail("',' or '}' expected");
    }
  }

  JsonValue ArrayValue(int depth) {
    JsonValue arr = JsonValue::Array();
    ++pos_;
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return arr;
    }
    for (;;) {
      SkipBlanks();
      arr.Push(Value(depth + 1));
      SkipBlanks();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        return arr;
      }
      Fail("',' or ']' expected");
    }
  }

  unsigned Hex4() {
    if (pos_ + 4 > s_.size()) Fail("bad \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= c - '0';
      else if (c >= 'a' && c <= 'f')
        v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        v |= c - 'A' + 10;
      else
        Fail("bad \\u escape");
    }
    return v;
  }

  static void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xc0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xe0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    }
  }

  std::string StringValue() {
    std::string out;
    ++pos_;  // opening quote
    for (;;) {
      if (pos_ >= s_.size()) Fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(s_[pos_++]);
      if (c == '"') return out;
      if (c < 0x20) Fail("control character in string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= s_.size()) Fail("unterminated string");
      char e = s_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned cp = Hex4();
          if (cp >= 0xd800 && cp < 0xdc00 && s_.compare(pos_, 2, "\\u") == 0) {
            size_t save = pos_;
            pos_ += 2;
            unsigned lo = Hex4();
            if (lo >= 0xdc00 && lo < 0xe000) {
              cp = 0x10000 + ((cp - 0xd800) << 10) + (lo - 0xdc00);
            } else {
              pos_ = save;
              cp = 0xfffd;
            }
          } else if (cp >= 0xd800 && cp < 0xe000) {
            cp = 0xfffd;  // a lone surrogate
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          Fail("bad escape");
      }
    }
  }

  JsonValue Number() {
    size_t start = pos_;
    bool integral = true;
    if (s_[pos_] == '-') ++pos_;
    if (pos_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[pos_]))) Fail("digit expected");
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      while (pos_ < s_.size() && isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      integral = false;
      ++pos_;
      if (pos_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[pos_]))) Fail("digit expected");
      while (pos_ < s_.size() && isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      integral = false;
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (pos_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[pos_]))) Fail("digit expected");
      while (pos_ < s_.size() && isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    const char* b = s_.data() + start;
    const char* e = s_.data() + pos_;
    if (integral) {
      int64_t i = 0;
      auto r = std::from_chars(b, e, i);
      if (r.ec == std::errc() && r.ptr == e) return JsonValue(i);
    }
    double d = 0;
    auto r = std::from_chars(b, e, d);
    if (r.ptr != e) Fail("bad number");
    if (r.ec == std::errc::result_out_of_range) {
      // Too large gives an infinity, too small zero (from_chars leaves the value unset).
      std::string_view digits(b, e - b);
      size_t ex = digits.find_first_of("eE");
      bool tiny = ex != std::string_view::npos && ex + 1 < digits.size() && digits[ex + 1] == '-';
      d = tiny ? 0.0 : HUGE_VAL;
      if (*b == '-') d = -d;
    }
    return JsonValue(d);
  }

  const std::string& s_;
  size_t pos_ = 0;
};

}  // namespace

JsonValue JsonValue::Parse(const std::string& text) {
  return Parser(text).Document();
}

JsonValue JsonValue::NumberText(const std::string& text) {
  // A number starts with a digit or '-' and ends with a digit, so no blanks can surround it.
  bool shaped = !text.empty() && (text.front() == '-' || isdigit(static_cast<unsigned char>(text.front()))) &&
                isdigit(static_cast<unsigned char>(text.back()));
  JsonValue v;
  if (shaped) {
    try {
      v = Parse(text);
    } catch (const EJsonError&) {
      shaped = false;
    }
  }
  if (!shaped || (v.kind_ != Kind::Integer && v.kind_ != Kind::Float))
    throw EJsonError("Not a JSON number: " + text);
  v.string_ = text;
  return v;
}

}  // namespace net
