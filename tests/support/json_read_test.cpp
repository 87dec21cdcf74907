#include "support/json_read.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex {
namespace {

// The library's own strict read of the text, or nothing when it refuses it.
std::optional<Json> library_value(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The same value with the same type at every place (the library's equality takes 1 and 1.0 as one).
bool same_value(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
      if (left.key() != right.key() || !same_value(*left, *right)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_value(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_number_float()) {
    const double x = a.get<double>();
    const double y = b.get<double>();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a == b;
}

// The reader gives what the library gives (nothing past its depth), and parse_json what the library gives.
void expect_read_as_the_library(const std::string& text, bool within_depth = true) {
  const std::optional<Json> library = library_value(text);
  const std::optional<Json> read = read_json_value(text);
  ASSERT_EQ(read.has_value(), library.has_value() && within_depth) << "[" << text.substr(0, 200) << "]";
  if (read) {
    EXPECT_TRUE(same_value(*read, *library)) << "[" << text.substr(0, 200) << "]";
  }
  const Result<Json> parsed = parse_json(text);
  ASSERT_EQ(parsed.ok(), library.has_value()) << "[" << text.substr(0, 200) << "]";
  if (parsed.ok()) {
    EXPECT_TRUE(same_value(*parsed, *library)) << "[" << text.substr(0, 200) << "]";
  }
}

TEST(JsonReadTest, ReadsEveryTextAsTheLibrarysStrictParseDoes) {
  std::vector<std::string> cases = {
      "{}", "[]", "0", "-0", "01", "1.", ".5", "1.5", "-1.5e+10", "1E5", "1e", "1e+", "-", "--1", "+1", "1 2",
      "true", "tru", "truex", "false", "null", "nul", "\"\"", "\"a\"", "\"a", "\"\\u00e9\"", "\"\\u00G0\"",
      "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83d\\u0041\"", "\"\\x\"", "\"\\/\\b\\f\\n\\r\\t\"",
      "\"\\u0000\"", "\"a\\u0041\\u07ff\\u0800\\uffff\\\"\\\\b\"", std::string("\"a\x01\"", 4),
      std::string("\"a\0b\"", 5), "\"\x7f\"", "\"caf\xc3\xa9\"", "\"\xc3\"", "\"\xc0\x80\"", "\"\xe0\x80\x80\"",
      "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xf0\x9f\x98\x80\"", "\"\xff\"", "\xef\xbb\xbf{}", "\xef\xbb{}",
      "\xef{}", " {} ", "{\"a\":1,}", "[1,]", "[,1]", "{\"a\" 1}", "{\"a\":}", "{1:2}", "{\"a\":1 \"b\":2}", "[1 2]",
      "{\"a\":[1,{\"b\":null}],\"c\":\"d\"}", "{\"a\":1,\"a\":[2],\"b\":{},\"a\":\"last\"}", "{\"\":0}", "1e400",
      "-1e400", "1e-400", "123456789012345678901234567890", std::string(400, '9'), "-" + std::string(400, '9'),
      "999999999999999999", "-999999999999999999", "1000000000000000000", "9223372036854775807",
      "9223372036854775808", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "[1]x", "{}{}", "\t\n\r [ 1 , 2 ] \r\n", "\v1", "[1,\v2]", "1.0e+", "0.0", "-0.0",
      "-0.0e-0", "0.1", "2.50", "1e308", "4.9e-324", "[true,false,null,-1,1,\"x\"]", "",
      "   ",
  };
  std::string long_call = R"({"query":"cart total 7","why":")";
  while (long_call.size() < 60 * 1024) long_call += "the cart total sums each line price times its quantity, \\n\\\"q\\\" ";
  long_call += "caf\xc3\xa9\"}";
  cases.push_back(long_call);
  for (const std::string& text : cases) expect_read_as_the_library(text);

  // Mutations of well-formed values: bytes put in, taken out or changed, from an alphabet of the bytes the
  // grammar turns on.
  const std::vector<std::string> seeds = {
      R"({"query":"cart total","n":2.50,"deep":{"a":[1,null,true,false,-3e2]},"s":"\u00e9\ud83d\ude00 caf)"
      "\xc3\xa9" R"("})",
      R"([{"path":"src/app.ts","edits":[{"old":"a\n\t\"b\"","new":"c\\d"}]},[],{}])",
      R"("a long plain string with spaces and \/ escapes")",
      R"({"k":18446744073709551615,"j":-9223372036854775808,"x":1e5,"y":0.125,"k":"again"})",
      "-12.5e-3",
  };
  const std::string alphabet =
      std::string("{}[]\":,.-+eE0129 \t\n\r\\/ubfnrtaxl") + "\x01\x7f\xc3\xa9\xed\xa0\xf0\x9f\xef\xbb\xbf\xff";
  std::mt19937 random(20270102);
  std::size_t accepted = 0;
  for (int round = 0; round < 40000; ++round) {
    std::string text = seeds[random() % seeds.size()];
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = random() % (text.size() + 1);
      const char byte = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = byte; break;
      }
    }
    accepted += library_value(text).has_value();
    expect_read_as_the_library(text);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(accepted, 0u);  // the mutations reach both answers
}

TEST(JsonReadTest, ValuesNestedPastTheReadersDepthAreReadByTheLibrary) {
  for (const std::size_t depth : {std::size_t{127}, std::size_t{511}, kJsonReadDepth, kJsonReadDepth + 1,
                                  std::size_t{2000}}) {
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"k\":";
    objects += "1" + std::string(depth, '}');
    const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    for (const std::string& text : {objects, arrays, arrays.substr(0, arrays.size() - 1)}) {
      expect_read_as_the_library(text, depth <= kJsonReadDepth);
    }
  }
}

TEST(JsonReadTest, ATextTheLibraryRefusesKeepsTheLibrarysMessage) {
  for (const std::string text : {"{\"a\":", "[1,]", "\"\xff\"", "1e400", "{\"query\":\"cut off"}) {
    std::string message;
    try {
      [[maybe_unused]] const Json read_by_the_library = Json::parse(text);
    } catch (const std::exception& error) {
      message = error.what();
    }
    const Result<Json> parsed = parse_json(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error(), message);
  }
}

}  // namespace
}  // namespace quorvex
