#pragma once
// The trace a structured side call (terminal supervision, research passes, the quality gate,
// reasoning condensing) leaves of what it asked and what came back, and the step by which a turn
// takes the traces and usage a tool round reports into its own.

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

// What one side call asked and got back.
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

// One traced message: its role and content only.
struct SideCallTraceMessage {
  std::string role;
  std::string content;
};
const records::RecordDescription<SideCallTraceMessage>& describe(records::Tag<SideCallTraceMessage>);

struct SideCallTraceRequest {
  std::string model;
  std::vector<SideCallTraceMessage> messages;
};
const records::RecordDescription<SideCallTraceRequest>& describe(records::Tag<SideCallTraceRequest>);

struct SideCallTraceResponse {
  std::string model;
  std::string content;
  ProviderUsageBlock usage;
  std::optional<std::string> error;
};
const records::RecordDescription<SideCallTraceResponse>& describe(records::Tag<SideCallTraceResponse>);

// {"actor": "side", "sideCall": true, "sideCallTitle", "sideCallSchemaName", "mode":
// "STRUCTURED_SIDE_CALL", "iteration": 0, "messageCount", "startedAt", "createdAt" (= startedAt),
// "endedAt" (now, UTC), "requestBody": {"model", "messages"}, "response": {"model", "content",
// "usage"[, "error"]}, "content"[, "error"]}.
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

// The trace of the side call, ended now.
SideCallTrace side_call_trace(const SideCallTraceInput& input);

// The same trace written.
Json build_side_call_trace(const SideCallTraceInput& input);

// Appends the round result's "sideTraces" (when it is an array) to the turn's traces and adds its
// "sideUsage" (read as a provider usage block) to the turn's usage.
void merge_side_call_usage(std::vector<Json>& traces, LlmUsage& usage, const Json& round_result);

}  // namespace quorvex::llm
