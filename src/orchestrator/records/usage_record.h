#pragma once
// The seal file's form of a model call's token and cost usage (llm::LlmUsage, described beside it): the
// five camelCase members always written, the three token totals required on reading, `cachedTokens` and
// `cost` defaulting to 0.

#include <string>
#include <string_view>

#include "llm/llm_usage.h"
#include "records/description.h"
#include "support/result.h"

namespace quorvex::orchestrator {

// The seal's pretty text form of a usage (fails only on a text that is not UTF-8, which a usage has not).
Result<std::string> write_llm_usage_json(const llm::LlmUsage& usage);
// A usage from JSON text, or the reader's error text.
Result<llm::LlmUsage> read_llm_usage_json(std::string_view text);

}  // namespace quorvex::orchestrator
