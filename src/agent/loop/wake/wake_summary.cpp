#include "agent/loop/wake/wake_summary.h"

#include <optional>

#include "agent/turn/faces/round_faces.h"
#include "agent/turn/rounds/tool_call_json_forms.h"
#include "agent/turn/snapshot/model_call_trace.h"
#include "records/description.h"
#include "records/record_json.h"

namespace quorvex::host_turn {

namespace {

// What the feed is told of a wake's reply: the branch the turn takes, what the model said and called,
// what the calls expanded to and what failed to, and the reply's usage.
struct WakeReturn {
  std::string kind = "wake_return";
  std::string actor = "coding";
  std::string branch;
  std::string model;
  std::string assistant_content;
  std::string reasoning;
  std::optional<Json> reasoning_details;  // null when the reply has none
  Json transport_tool_calls;
  std::string finish_reason;
  std::string raw_finish_reason;
  Json expanded_actions = Json::array();
  Json expand_failures = Json::array();
  std::uint64_t available_action_name_count = 0;
  Json usage;
};

const records::RecordDescription<WakeReturn>& describe(records::Tag<WakeReturn>) {
  using R = WakeReturn;
  static const auto description = records::RecordDescription<R>("WakeReturn")
                                      .required("kind", &R::kind)
                                      .required("actor", &R::actor)
                                      .required("branch", &R::branch)
                                      .required("model", &R::model)
                                      .required("assistantContent", &R::assistant_content)
                                      .required("reasoning", &R::reasoning)
                                      .optional("reasoningDetails", &R::reasoning_details)
                                      .required("transportToolCalls", &R::transport_tool_calls)
                                      .required("finishReason", &R::finish_reason)
                                      .required("rawFinishReason", &R::raw_finish_reason)
                                      .required("expandedActions", &R::expanded_actions)
                                      .required("expandFailures", &R::expand_failures)
                                      .required("availableActionNameCount", &R::available_action_name_count)
                                      .required("usage", &R::usage);
  return description;
}

}  // namespace

void emit_wake_summary(HostTurnServices& services, const HostTurnState& state, std::string_view branch,
                       const ProviderReply& reply, const turn::ToolCallExpansion* expansion,
                       std::size_t available_action_count) {
  WakeReturn summary;
  summary.branch = std::string(branch);
  summary.model = state.request_model;
  summary.assistant_content = reply.content;
  summary.reasoning = reply.reasoning;
  summary.reasoning_details = reply.reasoning_details;
  summary.transport_tool_calls = records::to_json_value(turn::transport_tool_call_forms(reply.tool_calls));
  summary.finish_reason = reply.finish_reason;
  summary.raw_finish_reason = reply.raw_finish_reason;
  if (expansion) {
    summary.expanded_actions = records::to_json_value(turn::tool_call_refs(expansion->calls));
    summary.expand_failures = records::to_json_value(expansion->notes);
  }
  summary.available_action_name_count = available_action_count;
  summary.usage = turn::snake_case_usage_json(reply.usage);
  emit_feed(services, state, records::to_json_value(summary));
}

}  // namespace quorvex::host_turn
