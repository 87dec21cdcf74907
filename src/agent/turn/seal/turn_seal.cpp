#include "agent/turn/seal/turn_seal.h"

#include <algorithm>
#include <set>

#include "agent/turn/feed/host_turn_feed_records.h"
#include "support/text.h"
#include "support/time.h"
#include "agent/turn/snapshot/model_call_trace.h"
#include "agent/turn/snapshot/turn_record.h"
#include "agent/turn/world/turn_ids.h"

namespace quorvex::turn {

namespace {

// The request body of the latest trace that sent messages, else {model}.
Json failure_request_body(const TurnSnapshotState& state) {
  for (auto trace = state.model_call_traces.rbegin(); trace != state.model_call_traces.rend(); ++trace) {
    if (!trace->is_object()) continue;
    const auto body = trace->find("requestBody");
    if (body == trace->end() || !body->is_object()) continue;
    const auto messages = body->find("messages");
    if (messages != body->end() && messages->is_array() && !messages->empty()) return *body;
  }
  return Json{{"model", state.model}};
}

}  // namespace

void emit_seal_host_turn(const feed::HostTurnEventEmitter& emit, const TurnStoreAccess& store,
                         TurnSnapshotState& state, std::string_view turn_id, std::string_view status,
                         const std::optional<std::string>& error, Json base_payload,
                         const std::optional<records::HostTurnLlmOverlay>& llm) {
  Json payload = base_payload.is_object() ? std::move(base_payload) : Json::object();
  if (const std::string id = trimmed(turn_id); !id.empty()) {
    payload["turnId"] = id;
    if (string_member(payload, "assistantLiveId").empty()) {
      payload["assistantLiveId"] = mint_assistant_live_id("", id, state.first_round);
    }
  }
  if (!trim_white_space(state.thread_id).empty()) {
    payload["threadId"] = state.thread_id;
    payload["chatId"] = state.thread_id;
  }
  payload["status"] = std::string(status);
  if (error) {
    if (!trim_white_space(*error).empty()) payload["error"] = *error;
    if (!traces_have_error(state.model_call_traces)) {
      const std::string started_at = state.started_at.empty() ? now_rfc3339() : state.started_at;
      state.model_call_traces.push_back(snapshot_turn_outcome(
          state.first_round, 0, {}, state.model, started_at, *error, failure_request_body(state)));
    }
  }
  payload["aggregateUsage"] = snake_case_usage_json(state.usage);

  if (!state.running_paint_ids.empty()) {
    Json abandon = payload;
    abandon["delta"] =
        Json{{"kind", std::string(feed::kAbandonRunningPaintsKind)}, {"ids", state.running_paint_ids}};
    feed::emit_host_turn_event(emit, feed::kProjectHostFeedAction, std::move(abandon), llm);
    state.running_paint_ids.clear();
  }

  finish_turn_snapshot(store, state, turn_id, status, error);
  feed::emit_host_turn_event(emit, kSealHostTurnAction, std::move(payload), llm);
}

void note_settled_tool_events(TurnSnapshotState& state, const Json& round_result) {
  if (!round_result.is_object()) return;
  const auto events = round_result.find("toolEvents");
  if (events == round_result.end() || !events->is_array()) return;
  std::set<std::string, std::less<>> settled;
  for (const Json& event : *events) {
    const std::string status = string_member(event, "status");
    if (status != "stopped" && status != "error" && status != "done") continue;
    if (std::string id = string_member(event, "id"); !id.empty()) settled.insert(std::move(id));
    if (event.contains("metadata")) {
      if (std::string flight = string_member(event["metadata"], "mutationFlightId"); !flight.empty()) {
        settled.insert(std::move(flight));
      }
    }
  }
  std::erase_if(state.running_paint_ids, [&](const std::string& id) { return settled.contains(id); });
}

}  // namespace quorvex::turn
