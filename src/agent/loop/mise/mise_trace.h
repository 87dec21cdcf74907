#pragma once
// The trace a mise-en-place side call leaves: what it sent (model, messages, tool list, forced
// choice) and either the tool arguments it read, with the call's usage, or the error it ended with.
// Keys in ascending byte order; times are RFC 3339 UTC texts. Building a trace cannot fail.

#include <string>
#include <string_view>
#include <vector>

#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "support/json.h"

namespace quorvex::host_turn {

inline constexpr const char* kMiseProofOfLifeTimeout = "mise proof-of-life timeout";

// What one call sent: its model id, its messages and its tool list, and when it started.
struct MiseCallRecord {
  std::string model;
  std::vector<llm::ProviderChatMessage> messages;
  Json tools;
  std::string started_at;
};

// {"messages": [{"content", "role"}...], "model", "tool_choice", "tools"}
Json build_mise_request_body(std::string_view model, const std::vector<llm::ProviderChatMessage>& messages,
                             const Json& tools);

// The head keys, "content" and "response" with the one tool call carrying `arguments` (trimmed, as read)
// and the usage.
Json build_mise_trace_finished(const MiseCallRecord& call, std::string_view arguments, const llm::LlmUsage& usage);

// The head keys, an empty "content", "error" and "response" {"content": "", "error", "model"}.
Json build_mise_trace_failed(const MiseCallRecord& call, std::string_view error);

}  // namespace quorvex::host_turn
