#include "agent/loop/mise/mise_trace.h"

#include "agent/loop/mise/mise_prompt.h"
#include "llm/provider_message_list.h"
#include "llm/side_call_trace.h"
#include "support/time.h"

namespace quorvex::host_turn {
namespace {

Json trace_head(const MiseCallRecord& call) {
  Json trace = Json::object();
  trace["actor"] = "mise";
  trace["sideCall"] = true;
  trace["sideCallTitle"] = "MISE EN PLACE";
  trace["sideCallSchemaName"] = std::string(kMiseToolName);
  trace["mode"] = "STRUCTURED_SIDE_CALL";
  trace["iteration"] = 0;
  trace["messageCount"] = call.messages.size();
  trace["startedAt"] = call.started_at;
  trace["createdAt"] = call.started_at;
  trace["endedAt"] = now_rfc3339();
  trace["requestBody"] = build_mise_request_body(call.model, call.messages, call.tools);
  return trace;
}

}  // namespace

Json build_mise_request_body(std::string_view model, const std::vector<llm::ProviderChatMessage>& messages,
                             const Json& tools) {
  Json body = Json::object();
  body["model"] = std::string(model);
  body["messages"] = llm::provider_messages_with_cache_control(messages, model);
  body["tools"] = tools;
  body["tool_choice"] = build_mise_tool_choice();
  return body;
}

Json build_mise_trace_finished(const MiseCallRecord& call, std::string_view arguments, const llm::LlmUsage& usage) {
  Json trace = trace_head(call);
  const std::string text(arguments);
  Json tool_call = Json{{"type", "function"},
                        {"function", Json{{"name", std::string(kMiseToolName)}, {"arguments", text}}}};
  trace["response"] = Json{{"model", call.model},
                           {"content", ""},
                           {"tool_calls", Json::array({std::move(tool_call)})},
                           {"usage", llm::usage_to_json(usage)}};
  trace["content"] = text;
  return trace;
}

Json build_mise_trace_failed(const MiseCallRecord& call, std::string_view error) {
  Json trace = trace_head(call);
  const std::string text(error);
  trace["response"] = Json{{"model", call.model}, {"error", text}, {"content", ""}};
  trace["content"] = "";
  trace["error"] = text;
  return trace;
}

}  // namespace quorvex::host_turn
