#include "agent/core/host_turn_events.h"

#include <set>
#include <utility>

#include "registry/window_routing.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

void emit_if_open(const HostTurnWindows& to, const std::string& label, const std::string& event,
                  const Json& payload) {
  if (!to.windows.has_window(label)) return;
  Status sent = to.events.emit_to(label, event, payload);
  (void)sent;  // a failed delivery is not the turn's concern
}

}  // namespace

void emit_host_turn_feed(const HostTurnWindows& to, const Json& record) {
  auto label = registry::resolve_payload_window(to.dispatch.routing(), record);
  if (!label.ok()) return;
  Json copy = record;
  copy["windowLabel"] = *label;
  emit_if_open(to, *label, std::string(feed::kHostTurnFeedEvent), copy);
  post_host_turn_bus_message(to.dispatch, feed::kProjectHostFeedAction, copy);
}

void emit_host_turn_notify(const HostTurnWindows& to, std::string_view action, const Json& body) {
  auto label = registry::resolve_payload_window(to.dispatch.routing(), body);
  if (!label.ok()) return;
  Json notify = Json::object();
  notify["action"] = std::string(action);
  notify["body"] = body;
  notify["windowLabel"] = *label;
  emit_if_open(to, *label, std::string(feed::kHostTurnNotifyEvent), notify);
  post_host_turn_bus_message(to.dispatch, action, body);
}

void emit_prep_activity(const HostTurnWindows* to, Json notice) {
  if (to != nullptr) emit_host_turn_notify(*to, "prep_activity", notice);
}

void emit_host_turn_kill(const HostTurnWindows& to, std::string_view chat_id,
                         const std::optional<std::string>& turn_id) {
  const std::string chat = trimmed(chat_id);
  if (chat.empty()) return;
  auto label = registry::lookup_thread_window(to.dispatch.routing(), chat);
  if (!label) return;
  Json payload = Json::object();
  payload["chatIds"] = Json::array({chat});
  payload["threadIds"] = Json::array({chat});
  if (const std::string turn = turn_id ? trimmed(*turn_id) : ""; !turn.empty()) {
    payload["turnId"] = turn;
    payload["turn_id"] = turn;
  }
  emit_if_open(to, *label, kHostTurnKillEvent, payload);
  post_host_turn_bus_message(to.dispatch, kHostTurnKillAction, payload);
}

std::set<std::string> job_kill_windows(const HostTurnWindows& to, const std::vector<std::string>& job_ids) {
  std::set<std::string> labels;
  for (const auto& job_id : job_ids) {
    if (auto label = registry::lookup_job_window(to.dispatch.routing(), job_id)) labels.insert(std::move(*label));
  }
  return labels;
}

void emit_host_turn_kill_to_windows(const HostTurnWindows& to, const std::set<std::string>& windows,
                                    const std::vector<std::string>& job_ids, const Json& targets) {
  if (windows.empty()) return;
  Json payload = Json::object();
  payload["jobIds"] = job_ids;
  payload["targets"] = targets;
  for (const auto& label : windows) emit_if_open(to, label, kHostTurnKillEvent, payload);
}

void emit_host_turn_kill_for_jobs(const HostTurnWindows& to, const std::vector<std::string>& job_ids,
                                  const Json& targets) {
  emit_host_turn_kill_to_windows(to, job_kill_windows(to, job_ids), job_ids, targets);
}

void emit_job_window_event(const HostTurnWindows& to, std::string_view job_id, const std::string& event,
                           const Json& payload) {
  auto label = registry::lookup_job_window(to.dispatch.routing(), job_id);
  if (!label) return;
  Json copy = payload;
  if (copy.is_object()) copy["windowLabel"] = *label;
  emit_if_open(to, *label, event, copy);
}

Status settle_host_turn_reply(const HostTurnWindows& to, std::string_view request_id, Json reply) {
  auto taken = take_pending_host_turn_request(to.dispatch, request_id);
  if (!taken.ok()) return Err(taken.error());
  const std::string id = trimmed(request_id);
  if (!taken->has_value()) return Err("No pending host turn request `" + id + "`.");
  turn::PendingHostTurnRequest pending = std::move(**taken);
  if (pending.reply) {
    bool delivered = pending.reply->send(std::move(reply));
    (void)delivered;  // a turn that stopped waiting drops the answer; the settlement stands
  }
  Json body = Json::object();
  body["requestId"] = id;
  body["threadId"] = pending.thread_id;
  body["turnId"] = pending.turn_id;
  if (auto label = registry::lookup_thread_window(to.dispatch.routing(), pending.thread_id)) {
    Json notify = Json::object();
    notify["action"] = kHostTurnGateSettledAction;
    notify["body"] = body;
    notify["windowLabel"] = *label;
    emit_if_open(to, *label, std::string(feed::kHostTurnNotifyEvent), notify);
  }
  post_host_turn_bus_message(to.dispatch, kHostTurnGateSettledAction, body);
  return {};
}

feed::HostTurnEventEmitter host_turn_dispatch_emitter(ports::EventSink& events,
                                                      const ports::WindowDirectory& windows,
                                                      turn::HostTurnDispatch dispatch) {
  return [&events, &windows, dispatch = std::move(dispatch)](const std::optional<std::string>& window_label,
                                                             const std::string& event, const Json& payload) {
    const HostTurnWindows to{events, windows, dispatch};
    if (event == feed::kHostTurnFeedEvent) {
      emit_host_turn_feed(to, payload);
      return;
    }
    if (event == feed::kHostTurnNotifyEvent && payload.is_object()) {
      auto action = payload.find("action");
      auto body = payload.find("body");
      emit_host_turn_notify(to,
                            action != payload.end() && action->is_string() ? action->get<std::string>() : "",
                            body == payload.end() ? Json() : *body);
      return;
    }
    Status sent = window_label ? events.emit_to(*window_label, event, payload) : events.emit(event, payload);
    (void)sent;
  };
}

}  // namespace quorvex::tools
