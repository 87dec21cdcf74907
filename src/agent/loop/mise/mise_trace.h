#pragma once
// The trace a mise-en-place side call leaves: what it sent (model, messages, tool list, forced
// choice) and either the tool arguments it read, with the call's usage, or the error it ended with.
// Keys in ascending byte order; times are RFC 3339 UTC texts. Building a trace cannot fail.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "agent/loop/mise/mise_prompt.h"
#include "records/description.h"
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

// What a mise call sends.
struct MiseRequestBody {
  std::string model;
  Json messages;
  Json tools;
  Json tool_choice;
};

// The one tool call a finished mise call answered with.
struct MiseToolCallFunction {
  std::string name;
  std::string arguments;
};

struct MiseToolCall {
  std::string type = "function";
  MiseToolCallFunction function;
};

// The response a trace keeps: the tool call and usage of a finished call, or the error of a failed one.
struct MiseTraceResponse {
  std::string model;
  std::string content;
  std::optional<std::vector<MiseToolCall>> tool_calls;
  std::optional<Json> usage;
  std::optional<std::string> error;
};

// The trace record of a call.
struct MiseTrace {
  std::string actor = "mise";
  bool side_call = true;
  std::string side_call_title = "MISE EN PLACE";
  std::string side_call_schema_name = std::string(kMiseToolName);
  std::string mode = "STRUCTURED_SIDE_CALL";
  std::uint32_t iteration = 0;
  std::uint64_t message_count = 0;
  std::string started_at;
  std::string created_at;
  std::string ended_at;
  MiseRequestBody request_body;
  MiseTraceResponse response;
  std::string content;
  std::optional<std::string> error;
};

const records::RecordDescription<MiseRequestBody>& describe(records::Tag<MiseRequestBody>);
const records::RecordDescription<MiseToolCallFunction>& describe(records::Tag<MiseToolCallFunction>);
const records::RecordDescription<MiseToolCall>& describe(records::Tag<MiseToolCall>);
const records::RecordDescription<MiseTraceResponse>& describe(records::Tag<MiseTraceResponse>);
const records::RecordDescription<MiseTrace>& describe(records::Tag<MiseTrace>);

// {"messages": [{"content", "role"}...], "model", "tool_choice", "tools"}
Json build_mise_request_body(std::string_view model, const std::vector<llm::ProviderChatMessage>& messages,
                             const Json& tools);

// The head keys, "content" and "response" with the one tool call carrying `arguments` (trimmed, as read)
// and the usage.
MiseTrace build_mise_trace_finished(const MiseCallRecord& call, std::string_view arguments,
                                   const llm::LlmUsage& usage);

// The head keys, an empty "content", "error" and "response" {"content": "", "error", "model"}.
MiseTrace build_mise_trace_failed(const MiseCallRecord& call, std::string_view error);

}  // namespace quorvex::host_turn
