#pragma once
// The reasoning a tool round's assistant message carries back to the provider. Before the turn
// appends the round's assistant message to its conversation, condense_reasoning decides what of
// the round's reasoning goes with it: the provider's structured reasoning details, the reasoning
// text, or a shorter text. A reasoning text over 9999 characters is rewritten "in the same voice"
// by a short structured side call to the turn's own model; when that call cannot run or fails, the
// text is cut to its first 9999 characters.
//
//   llm::ProviderChatMessage message = ...;  // the round's assistant message
//   CondenseResult condensed = co_await condense_reasoning(message, reply, turn);
//   // condensed.traces -> the turn's side traces, condensed.usage -> its usage
//
// Nothing fails towards the caller: the message always leaves with a reasoning text (kept,
// condensed or cut) or with none.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "llm/side_call_trace.h"
#include "llm/stream_delta.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "agent/side_call_context/side_call_context.h"

namespace quorvex::gates {

inline constexpr std::size_t kLongestKeptReasoning = 9999;  // characters
inline constexpr std::chrono::milliseconds kReasoningCondenseTimeout{8000};
inline constexpr std::string_view kReasoningCondenseToolName = "vantor_reasoning_condense";
inline constexpr std::string_view kReasoningCondenseTraceTitle = "REASONING CONDENSE";
inline constexpr std::string_view kReasoningCondenseTimeoutError = "reasoning_condense_timeout";
inline constexpr std::string_view kNoRunnableCondenseLlm = "No runnable LLM for reasoning condense.";

// What the condenser takes of the turn.
struct CondenseTurn {
  std::string model;
  std::string api_key;
  std::optional<std::string> endpoint;  // none: OpenRouter
  std::string thread_id;
  tools::ProviderAccess provider;
  runtime::CancellationToken cancel;  // the turn's token
  std::chrono::milliseconds time_limit = kReasoningCondenseTimeout;
};

// The side call's trace (none or one) and its usage (zero when no call was made or it failed).
struct CondenseResult {
  std::vector<llm::SideCallTrace> traces;
  llm::LlmUsage usage;
};

// The side call's instruction.
std::string reasoning_condense_instruction();

// Sets the target's reasoning details and reasoning text from the round's reply:
// - details: a copy of the reply's (when it has one that is not null) for every model but GLM and
//   DeepSeek ones, whose details are cleared;
// - text: none for Anthropic and Gemini 3 models and for a blank reply text; the trimmed text up to
//   9999 characters; above that the condensed text, else its first 9999 characters.
// The target must outlive the call.
runtime::Task<CondenseResult> condense_reasoning(llm::ProviderChatMessage& target,
                                                 const llm::StreamedCompletion& reply, CondenseTurn turn);

}  // namespace quorvex::gates
