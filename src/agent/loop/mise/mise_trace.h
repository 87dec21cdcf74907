#pragma once
// The trace a mise-en-place side call leaves: what it sent (model, messages, the one tool and the
// forced choice) and either the tool arguments it read, with the call's usage, or the error it ended
// with. Times are RFC 3339 UTC texts. Building a trace cannot fail.

#include <string>
#include <string_view>
#include <vector>

#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "llm/side_call_trace.h"

namespace quorvex::host_turn {

inline constexpr const char* kMiseProofOfLifeTimeout = "mise proof-of-life timeout";

// What one call sent: its model id, its messages and its tool, and when it started.
struct MiseCallRecord {
  std::string model;
  std::vector<llm::ProviderChatMessage> messages;
  llm::SideCallTool tool;
  std::string started_at;
};

// The head, "content" (the arguments, trimmed, as read) and "response" {"content": "", "model",
// "tool_calls": the one call carrying the arguments, "usage"}.
llm::SideCallTrace build_mise_trace_finished(const MiseCallRecord& call, std::string_view arguments,
                                             const llm::LlmUsage& usage);

// The head, an empty "content", "error" and "response" {"content": "", "error", "model"}.
llm::SideCallTrace build_mise_trace_failed(const MiseCallRecord& call, std::string_view error);

}  // namespace quorvex::host_turn
