#include "agent/core/host_turn_events.h"

#include <optional>
#include <set>
#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/host_turn_kill.h"
#include "agent/core/host_turn_request.h"
#include "records/description.h"
#include "records/loose_readers.h"
#include "records/record_json.h"
#include "registry/window_routing.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

// The window a record names, stamped over it where it goes out to another.
struct WindowStamp {
  std::optional<std::string> window_label;  // when a text
};

const records::RecordDescription<WindowStamp>& describe(records::Tag<WindowStamp>) {
  using R = WindowStamp;
  static const auto description =
      records::RecordDescription<R>("WindowStamp")
          .field("windowLabel", &R::window_label, records::Presence::kDefaulted, records::read_text_when_text);
  return description;
}

// The record stamped with the window it goes out to.
void stamp_window(Json& record, const std::string& label) {
  record.update(records::to_json_value(WindowStamp{label}));
}

void emit_if_open(const HostTurnWindows& to, const std::string& label, const std::string& event,
                  const Json& payload) {
  if (!to.windows.has_window(label)) return;
  Status sent = to.events.emit_to(label, event, payload);
  (void)sent;  // a failed delivery is not the turn's concern
}

// A notification as a window gets it: {action, body (unchanged), windowLabel}. Written by hand, not by the
// records engine, so that the body (a sealed turn's, say) is copied once.
Json host_turn_notify(std::string_view action, const Json& body, const std::string& window_label) {
  return Json{{"action", std::string(action)}, {"body", body}, {"windowLabel", window_label}};
}

// A notification as a turn sends it through the emitter: its action (no text reads as empty) and its body
// (absent reads as null).
struct SentNotify {
  std::string action;
  Json body;
};

const records::RecordDescription<SentNotify>& describe(records::Tag<SentNotify>) {
  using R = SentNotify;
  static const auto description =
      records::RecordDescription<R>("SentNotify")
          .field("action", &R::action, records::Presence::kDefaulted, read_text_or_empty)
          .defaulted("body", &R::body);
  return description;
}

}  // namespace

const records::RecordDescription<ChatKill>& describe(records::Tag<ChatKill>) {
  using R = ChatKill;
  static const auto description = records::RecordDescription<R>("ChatKill")
                                      .required("chatIds", &R::chat_ids)
                                      .required("threadIds", &R::thread_ids)
                                      .optional("turnId", &R::turn_id)
                                      .omit_when_absent()
                                      .optional("turn_id", &R::turn_id_snake)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<JobsKill>& describe(records::Tag<JobsKill>) {
  using R = JobsKill;
  static const auto description = records::RecordDescription<R>("JobsKill")
                                      .required("jobIds", &R::job_ids)
                                      .required("targets", &R::targets);
  return description;
}

namespace {

// What a window and the mirror are told when a gate's reply is settled.
struct GateSettled {
  std::string request_id;
  std::string thread_id;
  std::string turn_id;
};

const records::RecordDescription<GateSettled>& describe(records::Tag<GateSettled>) {
  using R = GateSettled;
  static const auto description = records::RecordDescription<R>("GateSettled")
                                      .required("requestId", &R::request_id)
                                      .required("threadId", &R::thread_id)
                                      .required("turnId", &R::turn_id);
  return description;
}

}  // namespace

void emit_host_turn_feed(const HostTurnWindows& to, const Json& record) {
  auto label = registry::resolve_payload_window(to.dispatch.routing(), record);
  if (!label.ok()) return;
  // A record that names its window as resolved (a turn's own records do) goes out as it is; only
  // one that names it otherwise, or not at all, is copied to carry it.
  const std::optional<std::string> named = records::read_loose_record<WindowStamp>(record).window_label;
  std::optional<Json> relabelled;
  if (named != *label) stamp_window(relabelled.emplace(record), *label);
  const Json& sent = relabelled ? *relabelled : record;
  turn::send_live_turn_feed(to.dispatch, *label, sent,
                            [&] { emit_if_open(to, *label, std::string(feed::kHostTurnFeedEvent), sent); });
  post_host_turn_bus_message(to.dispatch, feed::kProjectHostFeedAction, sent);
}

void emit_host_turn_notify(const HostTurnWindows& to, std::string_view action, const Json& body) {
  auto label = registry::resolve_payload_window(to.dispatch.routing(), body);
  if (!label.ok()) return;
  const Json notify = host_turn_notify(action, body, *label);
  turn::send_live_turn_notice(to.dispatch, *label, action, body, notify, [&] {
    emit_if_open(to, *label, std::string(feed::kHostTurnNotifyEvent), notify);
  });
  post_host_turn_bus_message(to.dispatch, action, body);
}

void replay_live_turns_to_window(const HostTurnWindows& to, const std::string& label) {
  if (!to.windows.has_window(label)) return;
  const auto send = [&to, &label](std::string_view name) {
    return [&to, &label, event = std::string(name)](const Json& payload) { emit_if_open(to, label, event, payload); };
  };
  turn::replay_live_turns(to.dispatch, label,
                          turn::LiveTurnReplay{send(feed::kHostTurnFeedEvent), send(feed::kHostTurnNotifyEvent),
                                               send(kHostTurnRequestEvent)});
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
  ChatKill kill{{chat}, {chat}, std::nullopt, std::nullopt};
  if (std::string turn = turn_id ? trimmed(*turn_id) : ""; !turn.empty()) {
    kill.turn_id = turn;
    kill.turn_id_snake = std::move(turn);
  }
  const Json payload = records::to_json_value(kill);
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
                                    const std::vector<std::string>& job_ids,
                                    const std::vector<records::JobKillTarget>& targets) {
  if (windows.empty()) return;
  const Json payload = records::to_json_value(JobsKill{job_ids, targets});
  for (const auto& label : windows) emit_if_open(to, label, kHostTurnKillEvent, payload);
}

void emit_host_turn_kill_for_jobs(const HostTurnWindows& to, const std::vector<std::string>& job_ids,
                                  const std::vector<records::JobKillTarget>& targets) {
  emit_host_turn_kill_to_windows(to, job_kill_windows(to, job_ids), job_ids, targets);
}

void emit_job_window_event(const HostTurnWindows& to, std::string_view job_id, const std::string& event,
                           Json payload) {
  auto label = registry::lookup_job_window(to.dispatch.routing(), job_id);
  if (!label) return;
  if (payload.is_object()) stamp_window(payload, *label);
  emit_if_open(to, *label, event, payload);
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
  const Json body = records::to_json_value(GateSettled{id, pending.thread_id, pending.turn_id});
  if (auto label = registry::lookup_thread_window(to.dispatch.routing(), pending.thread_id)) {
    const Json notify = host_turn_notify(kHostTurnGateSettledAction, body, *label);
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
      const SentNotify notify = records::read_from_value<SentNotify>(payload).value_or(SentNotify{});
      emit_host_turn_notify(to, notify.action, notify.body);
      return;
    }
    Status sent = window_label ? events.emit_to(*window_label, event, payload) : events.emit(event, payload);
    (void)sent;
  };
}

}  // namespace quorvex::tools
