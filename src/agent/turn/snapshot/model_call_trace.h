#pragma once
// The trace of one model call of a turn: the reply it gave, or why it failed and whether the failure
// left the machine.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/stream_delta.h"
#include "support/json.h"

namespace quorvex::turn {

// The trace of a reply: {actor "coding", iteration, messageCount, startedAt, endedAt (now), durationMs,
// response {model, usage, content, messageToUserForChat, reasoning, assistantChars, hadToolCalls, toolCalls,
// finishReason}, availableTools, rawRequestBody, finishReason, rawFinishReason, content, reasoning}. The reply's
// request body moves into the trace: a turn's request is kept once, by its trace.
Json snapshot_turn_run(llm::StreamedCompletion& reply, std::uint32_t iteration,
                       std::uint64_t message_count, const std::vector<std::string>& available_tools,
                       std::string_view model, std::string_view started_at);

// The trace of a failed call: the request body as given, the error (untrimmed) and a wakeDiagnostic
// {phase, leftMachine, stopKind, reason} that tells a user stop, a reasoning bail-out, the local gate
// ("No runnable LLM provider for host chat turn.") and a transport failure apart. A reasoning bail-out's
// trace carries what the model reasoned as `reasoning`, and "reasoning_bailout" as `finishReason`, at its
// top and in its response.
Json snapshot_turn_outcome(std::uint32_t iteration, std::uint64_t message_count,
                           const std::vector<std::string>& available_tools, std::string_view model,
                           std::string_view started_at, std::string_view error, Json request_body,
                           const std::optional<std::string>& bailout_reasoning = std::nullopt);

// Marks a reply's trace (snapshot_turn_run) as that of an empty reply the model is woken again after: a
// wakeDiagnostic {phase "empty_completion_rewake", leftMachine true, stopKind null, reason}.
void mark_empty_completion_rewake(Json& trace, std::string_view reason);

// True when a trace carries a non-blank `error` text, at its top or in its `response`.
bool traces_have_error(const std::vector<Json>& traces);

// Whole milliseconds from the trimmed start to the end (both RFC 3339); 0 when either does not parse or
// the difference is below 1.
std::int64_t trace_duration_ms(std::string_view started_at, std::string_view ended_at);

// {prompt_tokens, completion_tokens, total_tokens, cached_tokens, cost (null when not finite)}.
Json snake_case_usage_json(const llm::LlmUsage& usage);

}  // namespace quorvex::turn
