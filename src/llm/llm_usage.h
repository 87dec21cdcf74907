#pragma once
// Token counts and cost of one model call.

#include <cstdint>

#include "records/description.h"
#include "support/json.h"

namespace quorvex::llm {

struct LlmUsage {
  std::uint32_t prompt_tokens = 0;
  std::uint32_t completion_tokens = 0;
  std::uint32_t total_tokens = 0;
  std::uint32_t cached_tokens = 0;
  double cost = 0.0;

  bool operator==(const LlmUsage&) const = default;
};

// Reads the "usage" member of a reply, a stream chunk or any object holding
// one; every provider spelling is accepted. Never fails: nothing readable
// gives the zero record.
LlmUsage read_llm_usage(const Json& reply);

// The usage as a reader of it takes it: the total at least the prompt and completion counts together
// (saturating), a cost that is no finite non-negative number read as 0.
LlmUsage counted_llm_usage(LlmUsage usage);

// Adds counts with saturation at the 32-bit maximum and adds the costs.
void add_llm_usage(LlmUsage& total, const LlmUsage& more);

// {"cachedTokens", "completionTokens", "cost", "promptTokens", "totalTokens"}.
Json llm_usage_json(const LlmUsage& usage);
// Those keys, as a seal file keeps them and the page's generated types show them: the three token totals
// required on reading, `cachedTokens` and `cost` defaulting to 0.
const records::RecordDescription<LlmUsage>& describe(records::Tag<LlmUsage>);

}  // namespace quorvex::llm
