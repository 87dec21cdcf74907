#pragma once
// The trace a side call of a turn leaves of what it asked and what came back: the structured side
// calls (terminal supervision, research passes, the quality gate, reasoning condensing), the
// reasoning bail-out's condenser and the mise-en-place call. Each sets what it sends beside its
// messages (the tool it forces) and what its reply holds (the tool call it read).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "llm/llm_usage.h"
#include "llm/provider_chat_message.h"
#include "records/description.h"
#include "support/json.h"

namespace quorvex::llm {

// What one structured side call asked and got back.
struct SideCallTraceInput {
  std::string title;        // the upper-case section title of its prompt ("WEB RESEARCH SUMMARY")
  std::string schema_name;  // the JSON schema it passed ("web_research_summary")
  std::string model;
  std::span<const ProviderChatMessage> messages;  // only role and content are traced
  std::string started_at;                         // RFC 3339
  LlmUsage usage;
  std::string response;
  std::optional<std::string> error;  // a blank error adds nothing
};

// The provider's spelling, as side calls report their usage: {"cached_tokens", "completion_tokens",
// "cost", "prompt_tokens", "total_tokens"}, the cost null when it is not finite. Reads back through
// read_llm_usage to the same record.
Json usage_to_json(const LlmUsage& usage);

// A usage block under the provider's spelling (usage_to_json).
struct ProviderUsageBlock {
  std::uint32_t prompt_tokens = 0;
  std::uint32_t completion_tokens = 0;
  std::uint32_t total_tokens = 0;
  std::uint32_t cached_tokens = 0;
  std::optional<double> cost;  // none (null) when not finite
};
const records::RecordDescription<ProviderUsageBlock>& describe(records::Tag<ProviderUsageBlock>);
ProviderUsageBlock provider_usage_block(const LlmUsage& usage);

// One traced message: its role and content, and the (empty) reasoning an assistant message carries
// under the key of a model family that is sent its reasoning back.
struct SideCallTraceMessage {
  std::string role;
  std::string content;
  std::optional<std::string> reasoning;
  std::optional<std::string> reasoning_content;
};
const records::RecordDescription<SideCallTraceMessage>& describe(records::Tag<SideCallTraceMessage>);

// The one function tool a side call offers: its name, what it is for and its parameters' schema.
struct SideCallToolFunction {
  std::string name;
  std::optional<std::string> description;
  Json parameters;  // the offered JSON schema
};
const records::RecordDescription<SideCallToolFunction>& describe(records::Tag<SideCallToolFunction>);

struct SideCallTool {
  std::string type = "function";
  SideCallToolFunction function;
};
const records::RecordDescription<SideCallTool>& describe(records::Tag<SideCallTool>);

// The function a side call forces by name.
struct ForcedFunction {
  std::string name;
};
const records::RecordDescription<ForcedFunction>& describe(records::Tag<ForcedFunction>);

struct ForcedToolChoice {
  std::string type = "function";
  ForcedFunction function;
};
const records::RecordDescription<ForcedToolChoice>& describe(records::Tag<ForcedToolChoice>);

// What a side call sent: the model and messages, and with a forced tool the tool list and choice.
struct SideCallTraceRequest {
  std::string model;
  std::vector<SideCallTraceMessage> messages;
  std::optional<std::vector<SideCallTool>> tools;
  std::optional<ForcedToolChoice> tool_choice;
};
const records::RecordDescription<SideCallTraceRequest>& describe(records::Tag<SideCallTraceRequest>);

// The tool call a side call's reply was read from: the function's name and arguments as written.
struct SideCallToolCallFunction {
  std::string name;
  std::string arguments;
};
const records::RecordDescription<SideCallToolCallFunction>& describe(records::Tag<SideCallToolCallFunction>);

struct SideCallToolCall {
  std::string type = "function";
  SideCallToolCallFunction function;
};
const records::RecordDescription<SideCallToolCall>& describe(records::Tag<SideCallToolCall>);

// What came back: the reply's text, the tool call it was read from (when traced), the usage (none
// for a call that failed before its reply) and the error of a failed call.
struct SideCallTraceResponse {
  std::string model;
  std::string content;
  std::optional<std::vector<SideCallToolCall>> tool_calls;
  std::optional<ProviderUsageBlock> usage = ProviderUsageBlock{};
  std::optional<std::string> error;
};
const records::RecordDescription<SideCallTraceResponse>& describe(records::Tag<SideCallTraceResponse>);

// {"actor", "sideCall": true, "sideCallTitle", "sideCallSchemaName", "mode": "STRUCTURED_SIDE_CALL",
// "iteration": 0, "messageCount", "startedAt", "createdAt" (= startedAt), "endedAt", "requestBody",
// "content"[, "error"], "response"}.
struct SideCallTrace {
  std::string actor = "side";
  bool side_call = true;
  std::string side_call_title;
  std::string side_call_schema_name;
  std::string mode = "STRUCTURED_SIDE_CALL";
  std::uint32_t iteration = 0;
  std::uint64_t message_count = 0;
  std::string started_at;
  std::string created_at;
  std::string ended_at;
  SideCallTraceRequest request_body;
  std::string content;
  std::optional<std::string> error;
  SideCallTraceResponse response;
};
const records::RecordDescription<SideCallTrace>& describe(records::Tag<SideCallTrace>);

// The head of a trace ended now: actor, names, message count and times; the request's model and the
// response's model set, the rest empty.
SideCallTrace side_call_trace_head(std::string_view actor, std::string_view title, std::string_view schema_name,
                                   std::string_view model, std::size_t message_count, std::string_view started_at);

// Each message as a model's request carries a plain chat message (no tool calls, reasoning details or
// cache flag; message_serialisation.h): its role and content, and for an assistant message its
// reasoning (empty when it has none) under the key of a model family that is sent it back.
std::vector<SideCallTraceMessage> side_call_trace_messages(std::span<const ProviderChatMessage> messages,
                                                           std::string_view model);

// The trace of a structured side call, ended now: {"actor": "side", ..., "requestBody": {"model",
// "messages"}, "response": {"model", "content", "usage"[, "error"]}, "content"[, "error"]}.
SideCallTrace side_call_trace(const SideCallTraceInput& input);

// The same trace written.
Json build_side_call_trace(const SideCallTraceInput& input);

}  // namespace quorvex::llm
