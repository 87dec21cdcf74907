#include "agent/loop/mise/mise_trace.h"

#include <optional>
#include <utility>

#include "agent/loop/mise/mise_prompt.h"

namespace quorvex::host_turn {
namespace {

// {"actor": "mise", ..., "requestBody": {"model", "messages", "tools": [the tool], "tool_choice"}}.
llm::SideCallTrace trace_head(const MiseCallRecord& call) {
  llm::SideCallTrace trace = llm::side_call_trace_head("mise", "MISE EN PLACE", kMiseToolName, call.model,
                                                       call.messages.size(), call.started_at);
  trace.request_body.messages = llm::side_call_trace_messages(call.messages, call.model);
  trace.request_body.tools = std::vector<llm::SideCallTool>{call.tool};
  trace.request_body.tool_choice = build_mise_tool_choice();
  return trace;
}

}  // namespace

llm::SideCallTrace build_mise_trace_finished(const MiseCallRecord& call, std::string_view arguments,
                                             const llm::LlmUsage& usage) {
  llm::SideCallTrace trace = trace_head(call);
  trace.content = std::string(arguments);
  trace.response.tool_calls = std::vector<llm::SideCallToolCall>{
      llm::SideCallToolCall{"function", llm::SideCallToolCallFunction{std::string(kMiseToolName), trace.content}}};
  trace.response.usage = llm::provider_usage_block(usage);
  return trace;
}

llm::SideCallTrace build_mise_trace_failed(const MiseCallRecord& call, std::string_view error) {
  llm::SideCallTrace trace = trace_head(call);
  trace.response.usage = std::nullopt;
  trace.response.error = std::string(error);
  trace.error = std::string(error);
  return trace;
}

}  // namespace quorvex::host_turn
