#include "llm/side_call_trace.h"

#include "llm/provider_message_list.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::llm {

Json usage_to_json(const LlmUsage& usage) {
  Json out = Json::object();
  out["prompt_tokens"] = usage.prompt_tokens;
  out["completion_tokens"] = usage.completion_tokens;
  out["total_tokens"] = usage.total_tokens;
  out["cached_tokens"] = usage.cached_tokens;
  out["cost"] = finite_number(usage.cost);
  return out;
}

Json build_side_call_trace(const SideCallTraceInput& input) {
  const std::vector<Json> messages = trace_messages_json(input.messages);
  Json response = Json{{"model", input.model}, {"content", input.response}, {"usage", usage_to_json(input.usage)}};
  Json trace = Json::object();
  trace["actor"] = "side";
  trace["sideCall"] = true;
  trace["sideCallTitle"] = input.title;
  trace["sideCallSchemaName"] = input.schema_name;
  trace["mode"] = "STRUCTURED_SIDE_CALL";
  trace["iteration"] = 0;
  trace["messageCount"] = messages.size();
  trace["startedAt"] = input.started_at;
  trace["createdAt"] = input.started_at;
  trace["endedAt"] = now_rfc3339();
  trace["requestBody"] = Json{{"model", input.model}, {"messages", messages}};
  trace["content"] = input.response;
  if (input.error && !trim_white_space(*input.error).empty()) {
    response["error"] = *input.error;
    trace["error"] = *input.error;
  }
  trace["response"] = std::move(response);
  return trace;
}

void merge_side_call_usage(std::vector<Json>& traces, LlmUsage& usage, const Json& round_result) {
  if (!round_result.is_object()) return;
  if (const auto found = round_result.find("sideTraces"); found != round_result.end() && found->is_array()) {
    traces.insert(traces.end(), found->begin(), found->end());
  }
  if (const auto found = round_result.find("sideUsage"); found != round_result.end()) {
    add_llm_usage(usage, read_llm_usage(Json{{"usage", *found}}));
  }
}

}  // namespace quorvex::llm
