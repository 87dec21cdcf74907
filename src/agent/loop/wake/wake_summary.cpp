#include "agent/loop/wake/wake_summary.h"

#include "agent/turn/faces/round_faces.h"
#include "agent/turn/rounds/tool_call_json_forms.h"
#include "agent/turn/snapshot/model_call_trace.h"

namespace quorvex::host_turn {

void emit_wake_summary(HostTurnServices& services, const HostTurnState& state, std::string_view branch,
                       const ProviderReply& reply, const turn::ToolCallExpansion* expansion,
                       std::size_t available_action_count) {
  Json delta = Json::object();
  delta["kind"] = "wake_return";
  delta["actor"] = "coding";
  delta["branch"] = std::string(branch);
  delta["model"] = state.request_model;
  delta["assistantContent"] = reply.content;
  delta["reasoning"] = reply.reasoning;
  delta["reasoningDetails"] = reply.reasoning_details ? *reply.reasoning_details : Json(nullptr);
  delta["transportToolCalls"] = turn::render_transport_tool_calls_json(reply.tool_calls);
  delta["finishReason"] = reply.finish_reason;
  delta["rawFinishReason"] = reply.raw_finish_reason;
  delta["expandedActions"] = expansion ? turn::tool_call_refs_to_json(expansion->calls) : Json::array();
  delta["expandFailures"] = expansion ? turn::tool_calls_to_feed_json(expansion->notes) : Json::array();
  delta["availableActionNameCount"] = available_action_count;
  delta["usage"] = turn::snake_case_usage_json(reply.usage);
  emit_feed(services, state, std::move(delta));
}

}  // namespace quorvex::host_turn
