#include "commands/reader_errors.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::commands {
namespace {

TEST(ReaderErrors, DescribesTheValueFound) {
  struct Case {
    const char* json;
    const char* description;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-5", "integer `-5`"},
      {"0", "integer `0`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"1.5", "floating point `1.5`"},
      {"-0.25", "floating point `-0.25`"},
      {"1.0", "floating point `1.0`"},
      {"1e20", "floating point `100000000000000000000.0`"},
      {"1.5e-7", "floating point `0.00000015`"},
      {"0.1", "floating point `0.1`"},
      {"123.456", "floating point `123.456`"},
      {"\"x\"", "string \"x\""},
      {"\"\"", "string \"\""},
      {R"("say \"hi\"\\ \n\t")", R"(string "say \"hi\"\\ \n\t")"},
      {R"("\u0001")", R"(string "\u{1}")"},
      {"\"caf\u00e9\"", "string \"caf\u00e9\""},
      {"[]", "sequence"},
      {"[1, 2]", "sequence"},
      {"{}", "map"},
      {"{\"a\": 1}", "map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe_found_value(Json::parse(c.json)), c.description) << c.json;
  }
}

TEST(ReaderErrors, ComposesTheMessages) {
  EXPECT_EQ(invalid_type_error(Json(5), kExpectedString), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(invalid_type_error(Json("true"), kExpectedBoolean), "invalid type: string \"true\", expected a boolean");
  EXPECT_EQ(invalid_type_error(Json::array(), expected_struct("BindChatRequest")),
            "invalid type: sequence, expected struct BindChatRequest");
  EXPECT_EQ(invalid_length_error(1, expected_struct_length("BindChatRequest", 2)),
            "invalid length 1, expected struct BindChatRequest with 2 elements");
  EXPECT_EQ(invalid_length_error(0, expected_struct_length("PromoteRequest", 1)),
            "invalid length 0, expected struct PromoteRequest with 1 element");
  EXPECT_EQ(invalid_length_error(3, kExpectedFewerElements), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(missing_field_error("callId"), "missing field `callId`");
  EXPECT_EQ(duplicate_field_error("threadId"), "duplicate field `threadId`");
}

}  // namespace
}  // namespace quorvex::commands
