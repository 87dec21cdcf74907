#include "records/text_deserializer.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::records {
namespace {

std::string parse_error(std::string_view text) {
  auto parsed = parse_json_value(text);
  return parsed.ok() ? "<ok>" : parsed.error();
}

TEST(ParseJsonValue, KeepsUnsignedNegativeAndFloatNumbersApart) {
  struct Case {
    const char* text;
    Json::value_t type;
  } cases[] = {
      {"5", Json::value_t::number_unsigned},
      {"18446744073709551615", Json::value_t::number_unsigned},  // u64 max stays an integer
      {"18446744073709551616", Json::value_t::number_float},     // beyond it: a float
      {"-5", Json::value_t::number_integer},
      {"-9223372036854775808", Json::value_t::number_integer},  // i64 min
      {"-9223372036854775809", Json::value_t::number_float},
      {"-0", Json::value_t::number_float},  // negative zero is a float
      {"1.0", Json::value_t::number_float},
      {"1e2", Json::value_t::number_float},
      {"0", Json::value_t::number_unsigned},
  };
  for (const auto& c : cases) {
    auto parsed = parse_json_value(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->type(), c.type) << c.text;
  }
  EXPECT_EQ(parse_json_value("-9223372036854775808")->get<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE(std::signbit(parse_json_value("-0")->get<double>()));
  EXPECT_EQ(parse_json_value("1e-400")->get<double>(), 0.0);  // too small reads as zero
}

TEST(ParseJsonValue, RepeatedKeysKeepTheLastValue) {
  auto parsed = parse_json_value(R"({"a": 1, "b": 2, "a": 3})");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(*parsed, (Json{{"a", 3}, {"b", 2}}));
}

TEST(ParseJsonValue, StringsAndEscapes) {
  auto parsed = parse_json_value(R"(["a\"b\\c\/\b\f\n\r\t", "\u00e9\ud83d\ude00", "é"])");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ((*parsed)[0], "a\"b\\c/\b\f\n\r\t");
  EXPECT_EQ((*parsed)[1], "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ((*parsed)[2], "\xC3\xA9");
}

// Syntax errors carry the JSON layer's messages and the line and column where reading stopped.
TEST(ParseJsonValue, SyntaxErrorsWithPositions) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[1, 2", "EOF while parsing a list at line 1 column 5"},
      {R"({"a": 1)", "EOF while parsing an object at line 1 column 7"},
      {R"({"a)", "EOF while parsing a string at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"{\n  \"a\" 1}", "expected `:` at line 2 column 7"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a": 1 "b": 2})", "expected `,` or `}` at line 1 column 9"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a": 1,})", "trailing comma at line 1 column 9"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"[] \n\n  ]", "trailing characters at line 3 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12G4")", "invalid escape at line 1 column 7"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\ud800x")", "unexpected end of hex escape at line 1 column 8"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(ParseJsonValue, NestingStopsAt128Levels) {
  const std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse_json_value(ok).ok());
  const std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(parse_error(deep), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(parse_error(std::string(129, '[')), "recursion limit exceeded at line 1 column 128");
  // Objects count as well.
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_EQ(parse_error(objects), "recursion limit exceeded at line 1 column 636");
}

TEST(ParseJsonValue, ValuesNoReaderLooksAtAreOnlyCheckedForSyntax) {
  // A skipped value need not fit any type, but it must be JSON.
  TextDeserializer reader(R"({"deep": [[[{"x": [1e999, "\ud800"]}]]], "after": true} )");
  EXPECT_TRUE(reader.skip().ok());
  EXPECT_TRUE(reader.end().ok());

  TextDeserializer broken(R"({"a": [1, 2}, "b": 1})");
  EXPECT_EQ(broken.skip().text(), "expected `,` or `]` at line 1 column 12");
}

}  // namespace
}  // namespace quorvex::records
