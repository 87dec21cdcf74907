#pragma once
// A model call's usage under the wire's snake-case names, as traces and stored turns keep it.

#include <cstdint>
#include <optional>

#include "llm/llm_usage.h"
#include "records/description.h"

namespace quorvex::turn {

// {prompt_tokens, completion_tokens, total_tokens, cached_tokens, fresh_prompt_tokens (when set), cost (null
// when not finite)}. Cost is always written; a reader takes a usage without it (as a brain store's loaded
// row may be) as costing 0.
struct SnakeCaseUsage {
  std::uint32_t prompt_tokens = 0;
  std::uint32_t completion_tokens = 0;
  std::uint32_t total_tokens = 0;
  std::uint32_t cached_tokens = 0;
  std::optional<std::uint32_t> fresh_prompt_tokens;
  double cost = 0.0;
};

const records::RecordDescription<SnakeCaseUsage>& describe(records::Tag<SnakeCaseUsage>);

// The usage without its fresh prompt tokens.
SnakeCaseUsage snake_case_usage(const llm::LlmUsage& usage);

}  // namespace quorvex::turn
