#include "llm/llm_usage.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "llm/side_call_trace.h"

namespace quorvex::llm {
namespace {

LlmUsage read(const char* usage_text) {
  return read_llm_usage(Json{{"usage", Json::parse(usage_text)}});
}

TEST(LlmUsageRead, NothingReadableGivesTheZeroRecord) {
  EXPECT_EQ(read_llm_usage(Json::object()), LlmUsage{});
  EXPECT_EQ(read_llm_usage(Json::array({1})), LlmUsage{});
  EXPECT_EQ(read_llm_usage(Json{{"usage", "lots"}}), LlmUsage{});
}

TEST(LlmUsageRead, TotalIsNeverBelowPromptPlusCompletion) {
  EXPECT_EQ(read(R"({"prompt_tokens":100,"completion_tokens":20})"), (LlmUsage{100, 20, 120, 0, 0.0}));
  EXPECT_EQ(read(R"({"prompt_tokens":100,"completion_tokens":20,"total_tokens":150})").total_tokens, 150u);
  EXPECT_EQ(read(R"({"prompt_tokens":100,"completion_tokens":20,"total_tokens":90})").total_tokens, 120u);
  EXPECT_EQ(read(R"({"prompt_tokens":4294967295,"completion_tokens":7})").total_tokens, 4294967295u);
}

TEST(LlmUsageRead, SpellingsAndKinds) {
  EXPECT_EQ(read(R"({"promptTokens":3,"completionTokens":4,"totalTokens":9,"cachedTokens":2})"),
            (LlmUsage{3, 4, 9, 2, 0.0}));
  EXPECT_EQ(read(R"({"prompt_tokens":5,"promptTokens":3})").prompt_tokens, 5u);
  // A float, a negative number or a text is missing; the next spelling is tried.
  EXPECT_EQ(read(R"({"prompt_tokens":12.0})").prompt_tokens, 0u);
  EXPECT_EQ(read(R"({"prompt_tokens":12.0,"promptTokens":6})").prompt_tokens, 6u);
  EXPECT_EQ(read(R"({"prompt_tokens":-1,"promptTokens":"7"})").prompt_tokens, 0u);
  // Low 32 bits of a larger count.
  EXPECT_EQ(read(R"({"completion_tokens":4294967297})").completion_tokens, 1u);
  // A count built in code as a signed integer is read too.
  EXPECT_EQ(read_llm_usage(Json{{"usage", {{"prompt_tokens", 8}}}}).prompt_tokens, 8u);
  EXPECT_EQ(read_llm_usage(Json{{"usage", {{"prompt_tokens", -8}}}}).prompt_tokens, 0u);
}

TEST(LlmUsageRead, CachedTokensTakeTheLargerOfBothPlaces) {
  EXPECT_EQ(read(R"({"cached_tokens":10,"prompt_tokens_details":{"cached_tokens":40}})").cached_tokens, 40u);
  EXPECT_EQ(read(R"({"cached_tokens":50,"prompt_tokens_details":{"cached_tokens":40}})").cached_tokens, 50u);
  EXPECT_EQ(read(R"({"prompt_tokens_details":{"cached_tokens":12}})").cached_tokens, 12u);
}

TEST(LlmUsageRead, CostTakesTheFirstFiniteNonNegativeNumber) {
  EXPECT_DOUBLE_EQ(read(R"({"cost":-1,"total_cost":0.25})").cost, 0.25);
  EXPECT_DOUBLE_EQ(read(R"({"cost":"0.5","totalCost":0.125})").cost, 0.125);
  EXPECT_DOUBLE_EQ(read(R"({"cost":2})").cost, 2.0);
  EXPECT_DOUBLE_EQ(read(R"({"cost":"1"})").cost, 0.0);
  const double negative_zero = read(R"({"cost":-0.0})").cost;
  EXPECT_FALSE(std::signbit(negative_zero));
}

TEST(LlmUsageCounted, CountsAUsageAsReadingItsSnakeCaseFormWould) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  const struct {
    const char* what;
    LlmUsage usage;
    LlmUsage counted;
  } cases[] = {
      {"nothing", LlmUsage{}, LlmUsage{}},
      {"a total below its parts", LlmUsage{3, 4, 1, 2, 0.5}, LlmUsage{3, 4, 7, 2, 0.5}},
      {"a total above its parts", LlmUsage{3, 4, 9, 0, 0.0}, LlmUsage{3, 4, 9, 0, 0.0}},
      {"parts past the maximum", LlmUsage{kMax, 5, 0, 0, 0.0}, LlmUsage{kMax, 5, kMax, 0, 0.0}},
      {"a cost that is no number", LlmUsage{0, 0, 0, 0, std::nan("")}, LlmUsage{}},
      {"an infinite cost", LlmUsage{0, 0, 0, 0, INFINITY}, LlmUsage{}},
      {"a negative cost", LlmUsage{1, 0, 1, 0, -0.25}, LlmUsage{1, 0, 1, 0, 0.0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(counted_llm_usage(c.usage), c.counted) << c.what;
    EXPECT_EQ(counted_llm_usage(c.usage), read_llm_usage(Json{{"usage", usage_to_json(c.usage)}})) << c.what;
  }
  EXPECT_FALSE(std::signbit(counted_llm_usage(LlmUsage{0, 0, 0, 0, -0.0}).cost));
}

TEST(LlmUsageAdd, CountsSaturateAndCostsAdd) {
  LlmUsage total{4294967295u, 0, 0, 0, 0.2};
  add_llm_usage(total, LlmUsage{1, 2, 3, 4, 0.1});
  EXPECT_EQ(total.prompt_tokens, 4294967295u);
  EXPECT_EQ(total.completion_tokens, 2u);
  EXPECT_EQ(total.total_tokens, 3u);
  EXPECT_EQ(total.cached_tokens, 4u);
  EXPECT_NEAR(total.cost, 0.3, 1e-12);
}

TEST(LlmUsageJson, ValueFormSortsKeys) {
  const LlmUsage usage{1, 2, 3, 4, 0.5};
  EXPECT_EQ(llm_usage_json(usage).dump(),
            R"({"cachedTokens":4,"completionTokens":2,"cost":0.5,"promptTokens":1,"totalTokens":3})");
}

}  // namespace
}  // namespace quorvex::llm
