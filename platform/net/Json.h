#pragma once
// A JSON value whose object members keep the order they were added in (documents sent to
// peers list their members in a fixed order), with a compact writer and a small reader.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/core/Exception.h"

namespace net {

class EJsonError : public forms::Exception {
 public:
  using Exception::Exception;
  std::string ClassName() const override { return "EJsonError"; }
};

class JsonValue {
 public:
  enum class Kind { Null, Bool, Integer, Float, String, Array, Object };
  using Member = std::pair<std::string, JsonValue>;

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool b) : kind_(Kind::Bool), int_(b ? 1 : 0) {}
  JsonValue(int i) : kind_(Kind::Integer), int_(i) {}
  JsonValue(int64_t i) : kind_(Kind::Integer), int_(i) {}
  JsonValue(double d) : kind_(Kind::Float), float_(d) {}
  JsonValue(const char* s) : kind_(Kind::String), string_(s) {}
  JsonValue(std::string s) : kind_(Kind::String), string_(std::move(s)) {}

  // A number written exactly as the given text; EJsonError when the text is not a JSON number.
  static JsonValue NumberText(const std::string& text);
  static JsonValue Array() { return JsonValue(Kind::Array); }
  static JsonValue Object() { return JsonValue(Kind::Object); }

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool IsObject() const { return kind_ == Kind::Object; }
  bool IsArray() const { return kind_ == Kind::Array; }
  bool IsString() const { return kind_ == Kind::String; }

  bool AsBool() const { return int_ != 0; }
  // A float is cut to its integer part, held to the int64 range (NaN: 0).
  int64_t AsInteger() const;
  double AsFloat() const { return kind_ == Kind::Float ? float_ : static_cast<double>(int_); }
  const std::string& AsString() const { return string_; }
  // A string's own text; any other value as it is written.
  std::string Text() const { return kind_ == Kind::String ? string_ : ToString(); }

  // Objects: members in insertion order. Add appends even when the name is already there.
  JsonValue& Add(std::string name, JsonValue value);
  const JsonValue* Find(const std::string& name) const;  // first member of that name, or null
  const std::vector<Member>& Members() const { return members_; }

  // Arrays.
  JsonValue& Push(JsonValue value);
  const std::vector<JsonValue>& Items() const { return items_; }

  size_t Size() const { return kind_ == Kind::Object ? members_.size() : items_.size(); }

  // Compact text: no blanks, UTF-8 kept as it is, control characters, quote and backslash escaped.
  std::string ToString() const;
  void WriteTo(std::string& out) const;

  // Parses one JSON text (blanks around it allowed); EJsonError when it is not valid JSON.
  static JsonValue Parse(const std::string& text);

 private:
  explicit JsonValue(Kind k) : kind_(k) {}

  Kind kind_ = Kind::Null;
  int64_t int_ = 0;
  double float_ = 0;
  std::string string_;  // a string's text, or a number's own text when given as such
  std::vector<JsonValue> items_;
  std::vector<Member> members_;
};

// Appends s as a JSON string literal, quotes included.
void WriteJsonString(std::string& out, const std::string& s);

}  // namespace net
