// The browser console line of a call's arguments and the percent-encoding of URL parts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/tools/browser/console_args_text.h"
#include "agent/tools/web_research/url_percent_encoding.h"

namespace quorvex::tools {
namespace {

TEST(JoinConsoleArgs, TakesDescriptionThenValueThenTheWholeArgument) {
  struct Case {
    std::vector<Json> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{Json{{"type", "object"}, {"description", "Array(2)"}, {"value", "ignored"}}}, "Array(2)"},
      {{Json{{"type", "number"}, {"value", 3}}}, "3"},
      {{Json{{"type", "string"}, {"value", "hello"}}, Json{{"value", true}}}, "hello true"},
      {{Json{{"value", Json{{"b", 1}, {"a", "x"}}}}}, R"({"a":"x","b":1})"},
      {{Json{{"value", nullptr}}}, "null"},
      {{Json{{"type", "undefined"}}}, R"({"type":"undefined"})"},
      {{Json{{"description", 5}, {"value", "v"}}}, "v"},
      {{Json{{"value", "  padded  "}}, Json{{"value", " "}}}, "padded"},
      {{Json("bare"), Json(2)}, R"("bare" 2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(join_console_args(c.args), c.line) << c.line;
}

TEST(PercentEncode, KeepsOnlyTheUnreservedSet) {
  struct Case {
    std::string text, encoded;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"about:blank", "about%3Ablank"},
      {"a b", "a%20b"},
      {"é", "%C3%A9"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"http://x/?q=1&r=2#f", "http%3A%2F%2Fx%2F%3Fq%3D1%26r%3D2%23f"},
      {"+%/", "%2B%25%2F"},
      {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_encode(c.text), c.encoded) << c.encoded;
}

}  // namespace
}  // namespace quorvex::tools
