#include "orchestrator/records/usage_record.h"

#include <gtest/gtest.h>

#include <string>

#include "orchestrator/records/read_error.h"

namespace quorvex::orchestrator {
namespace {

TEST(LlmUsageRecord, TheThreeTotalsAloneAndAllFiveWrittenBack) {
  auto usage = read_llm_usage_json(R"({"promptTokens": 1, "completionTokens": 2, "totalTokens": 3})");
  ASSERT_TRUE(usage.ok()) << usage.error();
  EXPECT_EQ(*usage, (llm::LlmUsage{1, 2, 3, 0, 0.0}));
  EXPECT_EQ(*write_llm_usage_json(*usage),
            "{\n"
            "  \"promptTokens\": 1,\n"
            "  \"completionTokens\": 2,\n"
            "  \"totalTokens\": 3,\n"
            "  \"cachedTokens\": 0,\n"
            "  \"cost\": 0.0\n"
            "}");
}

TEST(LlmUsageRecord, CostForms) {
  auto whole = read_llm_usage_json(R"({"promptTokens": 0, "completionTokens": 0, "totalTokens": 0, "cost": 5})");
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->cost, 5.0);
  EXPECT_NE(write_llm_usage_json(*whole)->find("\"cost\": 5.0"), std::string::npos);
  llm::LlmUsage tiny{0, 0, 0, 0, 1.5e-7};
  EXPECT_NE(write_llm_usage_json(tiny)->find("\"cost\": 1.5e-7"), std::string::npos);
}

TEST(LlmUsageRecord, ReadingRules) {
  const std::string rest = R"("completionTokens": 2, "totalTokens": 3)";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {R"({"promptTokens": 4294967295, )" + rest + "}", "<ok>"},
      {R"({"promptTokens": 4294967296, )" + rest + "}", "invalid value: integer `4294967296`, expected u32"},
      {R"({"promptTokens": -1, )" + rest + "}", "invalid value: integer `-1`, expected u32"},
      {R"({"promptTokens": 12.0, )" + rest + "}", "invalid type: floating point `12.0`, expected u32"},
      {R"({"promptTokens": "12", )" + rest + "}", "invalid type: string \"12\", expected u32"},
      {R"({"promptTokens": null, )" + rest + "}", "invalid type: null, expected u32"},
      {R"({"promptTokens": 1, )" + rest + R"(, "cost": null})", "invalid type: null, expected f64"},
      {R"({"promptTokens": 1, )" + rest + R"(, "cachedTokens": null})", "invalid type: null, expected u32"},
      {R"({"promptTokens": 1})", "missing field `completionTokens`"},
      {R"({"prompt_tokens": 1, "completion_tokens": 2, "total_tokens": 3})", "missing field `promptTokens`"},
      {R"({"promptTokens": 1, "promptTokens": 1, )" + rest + "}", "duplicate field `promptTokens`"},
      {"[]", "invalid length 0, expected struct LlmUsage with 5 elements"},
      {"true", "invalid type: boolean `true`, expected struct LlmUsage"},
  };
  for (const auto& c : cases) {
    const std::string error = error_of(read_llm_usage_json(c.text));
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text << " -> " << error;
  }
}

TEST(LlmUsageRecord, OtherKeysAreSkippedAndNotWrittenBack) {
  auto usage = read_llm_usage_json(
      R"({"promptTokens": 1, "completionTokens": 2, "totalTokens": 3, "prompt_tokens": 9, "x": {"y": [1]}})");
  ASSERT_TRUE(usage.ok()) << usage.error();
  EXPECT_EQ(write_llm_usage_json(*usage)->find("prompt_tokens"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::orchestrator
