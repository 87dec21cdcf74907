#include "agent/turn/host_turn_events.h"

#include <set>
#include <utility>

#include "support/text.h"

namespace quorvex::turn {
namespace {

const Json* first_present_member(const Json& payload, std::initializer_list<const char*> keys) {
  if (!payload.is_object()) return nullptr;
  for (const char* key : keys) {
    if (auto found = payload.find(key); found != payload.end()) return &*found;
  }
  return nullptr;
}

void emit_if_open(const HostTurnWindows& to, const std::string& label, const std::string& event,
                  const Json& payload) {
  if (!to.windows.has_window(label)) return;
  Status sent = to.events.emit_to(label, event, payload);
  (void)sent;  // a failed delivery is not the turn's concern
}

}  // namespace

std::string first_present_text(const Json& payload, std::initializer_list<const char*> keys) {
  const Json* value = first_present_member(payload, keys);
  if (value == nullptr || !value->is_string()) return "";
  return trimmed(value->get_ref<const std::string&>());
}

Result<std::string> resolve_host_turn_window(const HostTurnDispatch& dispatch, const Json& payload) {
  if (const Json* label = first_present_member(payload, {"windowLabel", "window_label"});
      label != nullptr && label->is_string()) {
    std::string named = trimmed(label->get_ref<const std::string&>());
    if (!named.empty()) return named;
  }
  const std::string chat_id = first_present_text(payload, {"threadId", "thread_id", "chatId", "chat_id"});
  if (auto bound = lookup_thread_window(dispatch, chat_id)) return *bound;
  const std::string job_id = first_present_text(payload, {"jobId", "job_id"});
  if (auto bound = lookup_job_window(dispatch, job_id)) return *bound;
  if (!chat_id.empty()) return Err("No Vantor window is bound to chat `" + chat_id + "`.");
  if (!job_id.empty()) return Err("No Vantor window is bound to Roduzazed job `" + job_id + "`.");
  return Err("Host turn request has no windowLabel / chatId / jobId owning window.");
}

void emit_host_turn_feed(const HostTurnWindows& to, const Json& record) {
  auto label = resolve_host_turn_window(to.dispatch, record);
  if (!label.ok()) return;
  Json copy = record;
  copy["windowLabel"] = *label;
  emit_if_open(to, *label, std::string(feed::kHostTurnFeedEvent), copy);
  post_host_turn_bus_message(to.dispatch, feed::kProjectHostFeedAction, copy);
}

void emit_host_turn_notify(const HostTurnWindows& to, std::string_view action, const Json& body) {
  auto label = resolve_host_turn_window(to.dispatch, body);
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
  auto label = lookup_thread_window(to.dispatch, chat);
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

void emit_host_turn_kill_for_jobs(const HostTurnWindows& to, const std::vector<std::string>& job_ids,
                                  const Json& targets) {
  Json payload = Json::object();
  payload["jobIds"] = job_ids;
  payload["targets"] = targets;
  std::set<std::string> labels;
  for (const auto& job_id : job_ids) {
    if (auto label = lookup_job_window(to.dispatch, job_id)) labels.insert(std::move(*label));
  }
  for (const auto& label : labels) emit_if_open(to, label, kHostTurnKillEvent, payload);
}

void emit_job_window_event(const HostTurnWindows& to, std::string_view job_id, const std::string& event,
                           const Json& payload) {
  auto label = lookup_job_window(to.dispatch, job_id);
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
  PendingHostTurnRequest pending = std::move(**taken);
  if (pending.reply) {
    bool delivered = pending.reply->send(std::move(reply));
    (void)delivered;  // a turn that stopped waiting drops the answer; the settlement stands
  }
  Json body = Json::object();
  body["requestId"] = id;
  body["threadId"] = pending.thread_id;
  body["turnId"] = pending.turn_id;
  if (auto label = lookup_thread_window(to.dispatch, pending.thread_id)) {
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
                                                      HostTurnDispatch dispatch) {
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

}  // namespace quorvex::turn
