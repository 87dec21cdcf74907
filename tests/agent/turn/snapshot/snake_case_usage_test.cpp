#include "agent/turn/snapshot/snake_case_usage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "agent/turn/snapshot/model_call_trace.h"
#include "brain/store_helpers.h"
#include "records/record_json.h"

namespace quorvex::turn {
namespace {

// The whole text a seal and a trace carry for a usage: every key, the cost always; read back, the same text.
TEST(SnakeCaseUsage, WritesTheWholeUsageWithItsCost) {
  struct Case {
    llm::LlmUsage usage;
    const char* text;
  };
  const Case cases[] = {
      {{100, 20, 120, 30, 0.5},
       R"({"cached_tokens":30,"completion_tokens":20,"cost":0.5,"prompt_tokens":100,"total_tokens":120})"},
      {{}, R"({"cached_tokens":0,"completion_tokens":0,"cost":0.0,"prompt_tokens":0,"total_tokens":0})"},
      {{1, 2, 3, 0, std::numeric_limits<double>::quiet_NaN()},
       R"({"cached_tokens":0,"completion_tokens":2,"cost":null,"prompt_tokens":1,"total_tokens":3})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snake_case_usage_json(c.usage).dump(), c.text);
    if (!std::isfinite(c.usage.cost)) continue;  // its null is the page's to read, as no cost
    auto written = records::write_json_text(snake_case_usage(c.usage));
    ASSERT_TRUE(written.ok());
    auto read = records::read_from_text<SnakeCaseUsage>(*written);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(records::write_json_text(*read).value(), *written);
  }
}

// A loaded turn's usage (the brain store's row) is the same record: its fresh count kept, a cost it lacks
// read as 0, and written back with the keys it had.
TEST(SnakeCaseUsage, ReadsTheBrainStoresLoadedUsage) {
  struct Case {
    std::optional<double> cost;
    double read_cost;
  };
  for (const Case& c : {Case{0.25, 0.25}, Case{std::nullopt, 0.0}}) {
    const Json stored = brain::token_usage_object(100, 20, 120, 30, c.cost);
    auto read = records::read_from_value<SnakeCaseUsage>(stored);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->prompt_tokens, 100u);
    EXPECT_EQ(read->completion_tokens, 20u);
    EXPECT_EQ(read->total_tokens, 120u);
    EXPECT_EQ(read->cached_tokens, 30u);
    EXPECT_EQ(read->fresh_prompt_tokens, std::optional<std::uint32_t>(70));
    EXPECT_EQ(read->cost, c.read_cost);
    Json back = records::to_json_value(*read);
    if (!c.cost) back.erase("cost");
    EXPECT_EQ(back, stored);
  }
}

}  // namespace
}  // namespace quorvex::turn
