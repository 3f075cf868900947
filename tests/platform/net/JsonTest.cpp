#include <gtest/gtest.h>

#include <cmath>

#include "net/Json.h"

using net::JsonValue;

TEST(Json, ObjectMembersKeepInsertionOrder) {
  JsonValue o = JsonValue::Object();
  o.Add("errorCode", "404");
  o.Add("status", "Erro");
  o.Add("message", "x");
  o.Add("a", 1);
  EXPECT_EQ(o.ToString(), R"({"errorCode":"404","status":"Erro","message":"x","a":1})");
}

TEST(Json, WritesEveryKind) {
  JsonValue o = JsonValue::Object();
  o.Add("n", nullptr);
  o.Add("t", true);
  o.Add("f", false);
  o.Add("i", int64_t{-9007199254740993});
  o.Add("d", 1.5);
  o.Add("big", 1e21);
  o.Add("inf", HUGE_VAL);
  JsonValue& items = o.Add("itens", JsonValue::Array());
  items.Push(JsonValue::Object()).Add("k", "v");
  items.Push(JsonValue::Array());
  EXPECT_EQ(o.ToString(),
            R"({"n":null,"t":true,"f":false,"i":-9007199254740993,"d":1.5,"big":1e+21,"inf":null,)"
            R"("itens":[{"k":"v"},[]]})");
}

TEST(Json, NumberTextIsWrittenAsGiven) {
  JsonValue o = JsonValue::Object();
  o.Add("id_integracao", JsonValue::NumberText("12"));
  o.Add("x", JsonValue::NumberText("-1.50e3"));
  EXPECT_EQ(o.ToString(), R"({"id_integracao":12,"x":-1.50e3})");
  EXPECT_EQ(o.Find("id_integracao")->AsInteger(), 12);
  for (const char* bad : {"", "0012", "12a", " 1", "1 ", "abc", "\"1\"", "1.", "[1]"})
    EXPECT_THROW(JsonValue::NumberText(bad), net::EJsonError) << bad;
}

TEST(Json, EscapesStrings) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"l1\r\nl2\tx", R"("l1\r\nl2\tx")"},
      {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
      {"Integração/ç", "\"Integração/ç\""},
      {"\b\f", R"("\b\f")"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonValue(c.in).ToString(), c.out) << c.in;
}

TEST(Json, ParsesAndRoundTrips) {
  std::string text = R"({"status":"OK","message":"ação","n":-12,"x":2.5e-3,"b":[true,false,null],"o":{}})";
  JsonValue v = JsonValue::Parse(" \r\n" + text + "\t");
  ASSERT_TRUE(v.IsObject());
  EXPECT_EQ(v.Find("status")->AsString(), "OK");
  EXPECT_EQ(v.Find("n")->kind(), JsonValue::Kind::Integer);
  EXPECT_EQ(v.Find("n")->AsInteger(), -12);
  EXPECT_DOUBLE_EQ(v.Find("x")->AsFloat(), 0.0025);
  EXPECT_EQ(v.Find("missing"), nullptr);
  EXPECT_EQ(v.Find("n")->Text(), "-12");
  EXPECT_EQ(v.ToString(),
            R"({"status":"OK","message":"ação","n":-12,"x":0.0025,"b":[true,false,null],"o":{}})");
}

TEST(Json, DecodesEscapes) {
  JsonValue v = JsonValue::Parse(R"(["\u00e7\u00C3", "\ud83d\ude00", "\ud800x", "\/\"\\\n"])");
  ASSERT_EQ(v.Size(), 4u);
  EXPECT_EQ(v.Items()[0].AsString(), "çÃ");
  EXPECT_EQ(v.Items()[1].AsString(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(v.Items()[2].AsString(), "\xEF\xBF\xBDx");  // a lone surrogate becomes U+FFFD
  EXPECT_EQ(v.Items()[3].AsString(), "/\"\\\n");
}

TEST(Json, NumbersOutOfRange) {
  EXPECT_EQ(JsonValue::Parse("99999999999999999999").kind(), JsonValue::Kind::Float);
  EXPECT_DOUBLE_EQ(JsonValue::Parse("99999999999999999999").AsFloat(), 1e20);
  EXPECT_TRUE(std::isinf(JsonValue::Parse("-1e999").AsFloat()));
  EXPECT_EQ(JsonValue::Parse("1e-999").AsFloat(), 0.0);
  // Read as an integer, a float is cut and held to the int64 range.
  const struct {
    const char* text;
    int64_t integer;
  } cases[] = {{"3e24", INT64_MAX},
               {"-3e24", INT64_MIN},
               {"1e999", INT64_MAX},
               {"-1e999", INT64_MIN},
               {"-2.9", -2},
               {"9.2e18", 9200000000000000000},
               {"-9223372036854775808.0", INT64_MIN}};
  for (const auto& c : cases) EXPECT_EQ(JsonValue::Parse(c.text).AsInteger(), c.integer) << c.text;
  EXPECT_EQ(JsonValue(std::nan("")).AsInteger(), 0);
}

TEST(Json, RejectsInvalidText) {
  const char* bad[] = {"",     "{",       "{\"a\"}", "{\"a\":1,}", "[1,]", "01",
                       "1.",   "-",       "\"abc",   "\"a\nb\"",   "tru",  "nul",
                       "{} x", "{'a':1}", "\"\\x\"", "\"\\u12\"",  "[1 2]"};
  for (const char* t : bad) EXPECT_THROW(JsonValue::Parse(t), net::EJsonError) << t;
  std::string deep(100000, '[');
  EXPECT_THROW(JsonValue::Parse(deep), net::EJsonError);
}
