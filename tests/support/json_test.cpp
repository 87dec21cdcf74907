#include "support/json.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(JsonTextTest, WriterRefusesInvalidUtf8InEveryForm) {
  const std::string bad_bytes = "ok\xFF";
  const std::string truncated = "\xE2\x82";  // a three-byte sequence cut short
  for (const std::string& bad : {bad_bytes, truncated}) {
    Json value = {{"text", bad}};
    Json key_value = Json::object();
    key_value[bad] = 1;
    OrderedJson ordered = {{"text", bad}};

    for (const auto& result : {to_json_text(value), to_pretty_json_text(value), to_json_text(key_value),
                               to_json_text(ordered), to_pretty_json_text(ordered)}) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().rfind("invalid UTF-8 byte at index ", 0), 0u) << result.error();
    }
  }
}

TEST(JsonTextTest, CompactAndPrettyForms) {
  Json value = Json::parse(R"({"b":[1,2],"a":{"x":"\u00e9"}})");
  EXPECT_EQ(to_json_text(value).value(), R"({"a":{"x":"é"},"b":[1,2]})");
  EXPECT_EQ(to_pretty_json_text(value).value(),
            "{\n  \"a\": {\n    \"x\": \"é\"\n  },\n  \"b\": [\n    1,\n    2\n  ]\n}");
}

TEST(JsonTextTest, OrderedJsonKeepsInsertionOrderAndJsonSortsKeys) {
  OrderedJson ordered;
  ordered["zeta"] = 1;
  ordered["alpha"] = 2;
  Json sorted;
  sorted["zeta"] = 1;
  sorted["alpha"] = 2;
  EXPECT_EQ(to_json_text(ordered).value(), R"({"zeta":1,"alpha":2})");
  EXPECT_EQ(to_json_text(sorted).value(), R"({"alpha":2,"zeta":1})");
}

TEST(JsonTextTest, FloatsUseTheShortestRoundTripTextOfRecords) {
  // The same number must read the same whether a record or a built value wrote it.
  const Json value = {{"a", 2.0}, {"b", 1e16}, {"c", 1e-7}, {"d", 0.00001}, {"e", 2}, {"f", std::nan("")}};
  EXPECT_EQ(to_json_text(value).value(), R"({"a":2.0,"b":1e16,"c":1e-7,"d":0.00001,"e":2,"f":null})");
}

TEST(JsonTextTest, FiniteNumberWritesNonFiniteAsNull) {
  EXPECT_TRUE(finite_number(std::nan("")).is_null());
  EXPECT_TRUE(finite_number(std::numeric_limits<double>::infinity()).is_null());
  EXPECT_TRUE(finite_number(-std::numeric_limits<double>::infinity()).is_null());
  EXPECT_EQ(to_json_text(Json{{"cost", finite_number(0.25)}}).value(), R"({"cost":0.25})");
}

TEST(JsonTextTest, ParseReportsTheParserMessage) {
  auto parsed = parse_json(R"({"a": [1, 2]})");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ((*parsed)["a"][1], 2);

  for (const char* text : {"", "{", "[1,]", "{\"a\":1} trailing", "\"\xFF\""}) {
    auto bad = parse_json(text);
    ASSERT_FALSE(bad.ok()) << text;
    EXPECT_NE(bad.error().find("parse_error"), std::string::npos) << bad.error();
  }
}

// A text from outside keeps every value nested within the bound and loses, member by member, only
// what opens deeper; brackets inside strings, escaped quotes among them, are text and never nesting.
TEST(JsonTextTest, ParseWithinDepthLeavesOutOnlyWhatNestsTooDeep) {
  struct Case {
    const char* text;
    int max_depth;
    const char* kept;
    std::vector<std::string> too_deep;
  };
  const Case cases[] = {
      {R"({"a":[1,{"b":2}]})", 3, R"({"a":[1,{"b":2}]})", {}},
      {R"({"a":[1,{"b":2}]})", 2, R"({"a":[1]})", {"a"}},
      {R"({"a":[1,{"b":2}],"c":[[3]],"d":4})", 2, R"({"a":[1],"c":[],"d":4})", {"a", "c"}},
      {R"({"s":"[[[[{{{{","t":"\"{[{[\""})", 1, R"({"s":"[[[[{{{{","t":"\"{[{[\""})", {}},
      {R"({"a":"\\","b":[[1]]})", 2, R"({"a":"\\","b":[]})", {"b"}},
      {R"({"a":"\\\"[[","b":[[1]]})", 2, R"({"a":"\\\"[[","b":[]})", {"b"}},
      {R"([[["deep"]]])", 2, R"([[]])", {""}},
      {R"({"a":1})", 0, "null", {""}},
  };
  for (const Case& c : cases) {
    auto parsed = parse_json_within_depth(c.text, c.max_depth);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->value.dump(), c.kept) << c.text << " within " << c.max_depth;
    EXPECT_EQ(parsed->too_deep, c.too_deep) << c.text << " within " << c.max_depth;
  }
  for (const char* text : {"", "{", "[1,]", "{\"a\":1} trailing", "\"\xFF\"", "]]{", "{\"a\":[1,}"}) {
    for (int max_depth : {1, kMaxJsonDepth}) {
      auto bad = parse_json_within_depth(text, max_depth);
      ASSERT_FALSE(bad.ok()) << text;
      EXPECT_EQ(bad.error(), parse_json(text).error()) << text;
    }
  }
}

TEST(JsonTextTest, StringMemberIsTrimmedTextOrEmpty) {
  Json object = {{"plain", "value"},     {"padded", " \t value \n"},    {"number", 5},
                 {"null", nullptr},      {"unicode", "\u00a0\u3000v\u2003"}, {"blank", "   "}};
  EXPECT_EQ(string_member(object, "plain"), "value");
  EXPECT_EQ(string_member(object, "padded"), "value");
  EXPECT_EQ(string_member(object, "unicode"), "v");
  EXPECT_EQ(string_member(object, "blank"), "");
  EXPECT_EQ(string_member(object, "number"), "");
  EXPECT_EQ(string_member(object, "null"), "");
  EXPECT_EQ(string_member(object, "missing"), "");
  EXPECT_EQ(string_member(Json::array({"plain"}), "plain"), "");
  EXPECT_EQ(string_member(Json("plain"), "plain"), "");
}

TEST(JsonTextTest, ArrayMemberIsTheArrayOrNothing) {
  const Json object = {{"list", Json::array({1})}, {"empty", Json::array()}, {"text", "[1]"}, {"null", nullptr}};
  ASSERT_NE(array_member(object, "list"), nullptr);
  EXPECT_EQ(*array_member(object, "list"), Json::array({1}));
  ASSERT_NE(array_member(object, "empty"), nullptr);
  EXPECT_TRUE(array_member(object, "empty")->empty());
  for (const char* key : {"text", "null", "missing"}) EXPECT_EQ(array_member(object, key), nullptr) << key;
  EXPECT_EQ(array_member(Json::array({Json::array()}), "list"), nullptr);
}

}  // namespace
}  // namespace quorvex
