#include "registry/live_turns.h"

#include <algorithm>
#include <cstdint>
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

// The slot the window sets from a reply record (the reply's id) or a reasoning record (one per wake).
std::string slot_id_of(const Json& record, const std::string& turn_id, bool reply) {
  if (!reply) return turn_id + ":wake:" + std::to_string(wake_of(record)) + ":reasoning";
  std::string named = text_member(record, {"assistantLiveId", "assistant_live_id"});
  return named.empty() ? "assistant_" + turn_id : named;
}

// A reply or reasoning record, kept as the whole text the window's slot holds after it (sent again, once
// or twice, it leaves the slot as it is). Pieces that follow one another grow one message in place.
void keep_slot_text(LiveTurn& turn, const std::string& turn_id, const Json& record, const Json& delta,
                    bool reply) {
  const std::string id = slot_id_of(record, turn_id, reply);
  LiveTurnSlot& slot = reply ? turn.reply : turn.reasoning;
  const bool holds = slot.held && slot.id == id && slot.message < turn.sent.size() && turn.sent[slot.message].text;
  const std::string_view held_text = holds ? std::string_view(*turn.sent[slot.message].text) : std::string_view();
  const auto content_at = delta.find("content");
  const std::string content =
      content_at != delta.end() && content_at->is_string() ? content_at->get<std::string>() : "";
  const auto fragment_at = delta.find("fragment");
  const bool fragment = fragment_at != delta.end() && fragment_at->is_boolean() && fragment_at->get<bool>();
  // The window keeps its slot as it is for a record that leaves it blank.
  if (fragment ? is_blank(held_text) && is_blank(content) : is_blank(content) && is_blank(held_text)) return;
  const auto closed_at = delta.find("revealComplete");
  const bool closed = reply && closed_at != delta.end() && closed_at->is_boolean() && closed_at->get<bool>();

  // A text the slot still holds goes on in its own message, or, past other messages, in one more that shares
  // its text with the earlier ones; a text the slot does not hold starts afresh.
  const bool in_place = holds && slot.message + 1 == turn.sent.size();
  if (!in_place) {
    std::shared_ptr<std::string> text =
        holds ? turn.sent[slot.message].text : std::make_shared<std::string>();
    turn.sent.push_back(LiveTurnMessage{true, Json(), std::move(text), id, false});
  }
  LiveTurnMessage& message = turn.sent.back();
  if (fragment) {
    *message.text += content;
  } else if (!is_blank(content)) {
    *message.text = content;
  }
  message.payload = record;
  message.closed = closed;
  slot = LiveTurnSlot{!closed, id, turn.sent.size() - 1};
  if (reply) turn.reasoning.held = false;
}

// The message as the window is sent it again.
Json replayed(const LiveTurnMessage& message) {
  if (message.slot_id.empty()) return message.payload;
  Json record = message.payload;
  Json& delta = record["delta"];
  delta["content"] = message.text ? *message.text : std::string();
  delta["fragment"] = false;
  if (message.closed) delta["revealComplete"] = true;
  return record;
}

void keep_feed(LiveTurn& turn, const std::string& turn_id, const Json& record) {
  static const Json kNoDelta = Json::object();
  const auto delta_at = record.find("delta");
  const Json& delta = delta_at != record.end() && delta_at->is_object() ? *delta_at : kNoDelta;
  const std::string kind = text_member(delta, {"kind"});
  if (window_ignores(kind)) return;
  if (kind == "assistant" || kind == "reasoning") {
    keep_slot_text(turn, turn_id, record, delta, kind == "assistant");
    return;
  }
  if (empties_reply(kind)) turn.reply.held = false;
  turn.sent.push_back(LiveTurnMessage{true, record, nullptr, "", false});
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
      // A turn's context is sent once, as it opens: what a reloaded page is sent again starts there.
      LiveTurn& opened = turns[turn_id] = LiveTurn{label, {}, {}, {}};
      opened.sent.push_back(LiveTurnMessage{false, notice, nullptr, "", false});
    } else if (action == "seal_host_turn") {
      if (found != turns.end()) turns.erase(found);
    } else if (action == "prep_activity" && found != turns.end() && found->second.window_label == label) {
      found->second.sent.push_back(LiveTurnMessage{false, notice, nullptr, "", false});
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
        if (to.feed) to.feed(replayed(message));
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

std::vector<Json> waiting_turn_requests(const HostTurnDispatch& dispatch, std::string_view thread_id) {
  const std::string id = trimmed(thread_id);
  std::vector<std::pair<std::uint64_t, Json>> waiting;
  if (id.empty()) return {};
  auto pending = dispatch.inner().pending.lock();
  if (!pending.ok()) return {};
  for (const auto& [request_id, request] : **pending) {
    if (request.thread_id != id || !request.event.is_object()) continue;
    const std::string action = text_member(request.event, {"action"});
    if (action == "host_turn_ask" || action == "host_turn_file_edit_approval") waiting.emplace_back(request.order, request.event);
  }
  std::sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Json> out;
  out.reserve(waiting.size());
  for (auto& [order, event] : waiting) out.push_back(std::move(event));
  return out;
}

void forget_live_turn(const HostTurnDispatch& dispatch, std::string_view turn_id) {
  const std::string id = trimmed(turn_id);
  if (id.empty()) return;
  auto held = dispatch.inner().live_turns.lock();
  if (!held.ok()) return;
  (*held)->erase(id);
}

}  // namespace quorvex::turn
