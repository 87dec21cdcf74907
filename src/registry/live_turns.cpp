#include "registry/live_turns.h"

#include <utility>

#include "registry/host_turn_dispatch.h"
#include "support/text.h"

namespace quorvex::turn {
namespace {

std::string text_member(const Json& object, std::initializer_list<const char*> keys) {
  if (!object.is_object()) return "";
  for (const char* key : keys) {
    auto found = object.find(key);
    if (found != object.end() && !found->is_null()) return found->is_string() ? trimmed(found->get<std::string>()) : "";
  }
  return "";
}

std::string turn_of(const Json& payload) { return text_member(payload, {"turnId", "turn_id"}); }

// Records the window does nothing with: not sent again.
bool window_ignores(std::string_view kind) {
  return kind == "wake_return" || kind == "triage_model_response" || kind == "triage_timeout" ||
         kind == "triage_failed" || kind == "mise_inspect" || kind == "side_call";
}

// Kinds after which the window's reply slot is empty (its text committed or dropped).
bool empties_reply(std::string_view kind) {
  return kind == "attempt_start" || kind == "empty_expand_rewake" || kind == "quality_gate_release";
}

std::uint64_t wake_of(const Json& record) {
  auto found = record.find("wakeIndex");
  if (found != record.end() && found->is_number_unsigned() && found->get<std::uint64_t>() > 0)
    return found->get<std::uint64_t>();
  if (found != record.end() && found->is_number_integer() && found->get<std::int64_t>() > 0)
    return static_cast<std::uint64_t>(found->get<std::int64_t>());
  return 1;
}

// A reply or reasoning record, kept as the whole text the window's slot holds after it, so that sending
// it again (once or twice) leaves the slot as it is.
void keep_slot_text(LiveTurn& turn, const std::string& turn_id, const Json& record, const Json& delta,
                    bool reply) {
  const std::string id = reply ? [&] {
    std::string named = text_member(record, {"assistantLiveId", "assistant_live_id"});
    return named.empty() ? "assistant_" + turn_id : named;
  }()
                               : turn_id + ":wake:" + std::to_string(wake_of(record)) + ":reasoning";
  LiveTurnSlot& slot = reply ? turn.reply : turn.reasoning;
  const bool holds = slot.held && slot.id == id;
  const auto content_at = delta.find("content");
  const std::string content =
      content_at != delta.end() && content_at->is_string() ? content_at->get<std::string>() : "";
  const auto fragment_at = delta.find("fragment");
  const bool fragment = fragment_at != delta.end() && fragment_at->is_boolean() && fragment_at->get<bool>();
  std::string next = fragment ? (holds ? slot.text : "") + content : (!is_blank(content) ? content : (holds ? slot.text : ""));
  if (is_blank(next)) return;
  const auto closed_at = delta.find("revealComplete");
  const bool closed = reply && closed_at != delta.end() && closed_at->is_boolean() && closed_at->get<bool>();

  Json kept = record;
  kept["delta"]["content"] = next;
  kept["delta"]["fragment"] = false;
  if (holds && !turn.sent.empty() && turn.sent.back().slot_id == id) {
    turn.sent.back().payload = std::move(kept);
  } else {
    turn.sent.push_back(LiveTurnMessage{true, std::move(kept), id});
  }
  slot = LiveTurnSlot{!closed, id, std::move(next)};
  if (reply) turn.reasoning.held = false;
  // A committed text is never continued in place: what follows is a message of its own.
  if (closed) turn.sent.back().slot_id.clear();
}

void keep_feed(LiveTurn& turn, const std::string& turn_id, const Json& record) {
  const auto delta_at = record.find("delta");
  const Json delta = delta_at != record.end() && delta_at->is_object() ? *delta_at : Json::object();
  const std::string kind = text_member(delta, {"kind"});
  if (window_ignores(kind)) return;
  if (kind == "assistant" || kind == "reasoning") {
    keep_slot_text(turn, turn_id, record, delta, kind == "assistant");
    return;
  }
  if (empties_reply(kind)) turn.reply.held = false;
  turn.sent.push_back(LiveTurnMessage{true, record, ""});
}

}  // namespace

void send_live_turn_feed(const HostTurnDispatch& dispatch, const std::string& label, const Json& record,
                         const std::function<void()>& send) {
  auto held = dispatch.inner().live_turns.lock();
  if (!held.ok()) {
    send();
    return;
  }
  const std::string turn_id = turn_of(record);
  if (auto found = (*held)->find(turn_id); found != (*held)->end() && found->second.window_label == label) {
    keep_feed(found->second, turn_id, record);
  }
  send();
}

void send_live_turn_notice(const HostTurnDispatch& dispatch, const std::string& label, std::string_view action,
                           const Json& body, const Json& notice, const std::function<void()>& send) {
  auto held = dispatch.inner().live_turns.lock();
  if (!held.ok()) {
    send();
    return;
  }
  LiveTurns& turns = **held;
  const std::string turn_id = turn_of(body);
  if (!turn_id.empty()) {
    auto found = turns.find(turn_id);
    if (action == "host_turn_context") {
      const auto rewake = body.find("rewake");
      const bool again = rewake != body.end() && rewake->is_boolean() && rewake->get<bool>();
      if (found == turns.end() || !again || found->second.window_label != label) {
        turns[turn_id] = LiveTurn{label, {}, {}, {}};
        found = turns.find(turn_id);
      }
      found->second.sent.push_back(LiveTurnMessage{false, notice, ""});
    } else if (action == "seal_host_turn") {
      if (found != turns.end()) turns.erase(found);
    } else if (action == "prep_activity" && found != turns.end() && found->second.window_label == label) {
      found->second.sent.push_back(LiveTurnMessage{false, notice, ""});
    }
  }
  send();
}

void send_live_turn_request(const HostTurnDispatch& dispatch, const std::string& request_id,
                            const std::string& label, const Json& event, const std::function<void()>& send) {
  auto held = dispatch.inner().live_turns.lock();
  if (auto pending = dispatch.inner().pending.lock(); pending.ok()) {
    if (auto found = (*pending)->find(request_id); found != (*pending)->end()) {
      found->second.window_label = label;
      found->second.event = event;
    }
  }
  send();
}

void replay_live_turns(const HostTurnDispatch& dispatch, const std::string& label, const LiveTurnReplay& to) {
  auto held = dispatch.inner().live_turns.lock();
  if (!held.ok()) return;
  for (const auto& [turn_id, turn] : **held) {
    if (turn.window_label != label) continue;
    for (const LiveTurnMessage& message : turn.sent) {
      if (message.feed) {
        if (to.feed) to.feed(message.payload);
      } else if (to.notice) {
        to.notice(message.payload);
      }
    }
  }
  std::vector<Json> waiting;
  if (auto pending = dispatch.inner().pending.lock(); pending.ok()) {
    for (const auto& [request_id, request] : **pending) {
      if (request.window_label != label || !request.event.is_object()) continue;
      const std::string action = text_member(request.event, {"action"});
      if (action == "host_turn_ask" || action == "host_turn_file_edit_approval") waiting.push_back(request.event);
    }
  }
  if (to.request) {
    for (const Json& request : waiting) to.request(request);
  }
}

void forget_live_turn(const HostTurnDispatch& dispatch, std::string_view turn_id) {
  const std::string id = trimmed(turn_id);
  if (id.empty()) return;
  auto held = dispatch.inner().live_turns.lock();
  if (!held.ok()) return;
  (*held)->erase(id);
}

}  // namespace quorvex::turn
