#include "agent/turn/snapshot/turn_record.h"

#include <limits>
#include <utility>

#include "brain/stored_event_feed.h"
#include "records/member_readers.h"
#include "support/text.h"
#include "support/time.h"
#include "agent/turn/snapshot/model_call_trace.h"
#include "agent/turn/world/turn_ids.h"

namespace quorvex::turn {

namespace {

std::uint32_t fresh_prompt_tokens(const llm::LlmUsage& usage) {
  return usage.prompt_tokens > usage.cached_tokens ? usage.prompt_tokens - usage.cached_tokens : 0;
}

std::string user_event_id(std::string_view turn_id) { return std::string(turn_id) + ":user"; }

bool is_true_at(const Json& value, const char* pointer) {
  const Json::json_pointer at(pointer);
  return value.is_object() && value.contains(at) && value.at(at).is_boolean() && value.at(at).get<bool>();
}

std::optional<std::string> slot_at(const Json& value, const char* pointer) {
  const Json::json_pointer at(pointer);
  if (!value.is_object() || !value.contains(at) || !value.at(at).is_string()) return std::nullopt;
  std::string slot = trimmed(value.at(at).get_ref<const std::string&>());
  if (slot.empty()) return std::nullopt;
  return slot;
}

std::string status_of(const Json& turn) {
  const Json* status = nullptr;
  if (auto metadata = turn.find("metadata"); metadata != turn.end() && metadata->is_object()) {
    if (auto found = metadata->find("status"); found != metadata->end()) status = &*found;
  }
  if (status == nullptr) {
    if (auto found = turn.find("status"); found != turn.end()) status = &*found;
  }
  return status != nullptr && status->is_string() ? trimmed(status->get_ref<const std::string&>()) : std::string();
}

// The first "message" event of role "user" in "rawEvents", else "userMessage"; null when neither.
const Json* user_message_of(const Json& turn) {
  if (const Json* events = array_member(turn, "rawEvents")) {
    for (const Json& event : *events) {
      if (records::string_member_equals(event, "type", "message") && records::string_member_equals(event, "role", "user")) return &event;
    }
  }
  return turn.is_object() ? find_member(turn, "userMessage") : nullptr;
}

bool written_by_proxy(const Json& message) {
  if (is_true_at(message, "/metadata/viaRoduzazed") || is_true_at(message, "/metadata/humanProxy")) return true;
  const Json::json_pointer actor("/metadata/actor");
  return message.is_object() && message.contains(actor) && message.at(actor) == "roduzazed";
}

}  // namespace

Json snapshot_user_metadata(const TurnSnapshotState& state) {
  Json metadata = Json::object();
  if (state.model_content) {
    const std::string content = trimmed(*state.model_content);
    if (!content.empty() && content != trim_white_space(state.user_text)) metadata["modelContent"] = content;
  }
  if (state.origin == records::TurnOrigin::kOrchestrator) {
    metadata["viaRoduzazed"] = true;
    metadata["humanProxy"] = true;
    metadata["actor"] = "roduzazed";
  }
  return metadata;
}

Json snapshot_turn_record(TurnSnapshotState& state) {
  const Json user_metadata = snapshot_user_metadata(state);
  Json raw_events = Json::array();

  Json user_event = Json{{"id", user_event_id(state.turn_id)},
                         {"type", "message"},
                         {"role", "user"},
                         {"content", state.user_text},
                         {"createdAt", state.started_at}};
  if (state.images) user_event["images"] = *state.images;
  if (!user_metadata.empty()) user_event["metadata"] = user_metadata;
  raw_events.push_back(std::move(user_event));

  std::size_t last_spoken = state.segments.size();
  for (std::size_t i = 0; i < state.segments.size(); ++i) {
    if (!state.segments[i].content.empty()) last_spoken = i;
  }
  const std::string completed_at = now_rfc3339();
  const llm::LlmUsage& usage = state.usage;
  Json snake_usage = snake_case_usage_json(usage);
  snake_usage["fresh_prompt_tokens"] = fresh_prompt_tokens(usage);

  std::uint32_t round = 1;
  for (std::size_t i = 0; i < state.segments.size(); ++i) {
    const AssistantSegment& segment = state.segments[i];
    if (!segment.content.empty()) {
      Json event = Json{{"id", mint_assistant_live_id("", state.turn_id, round)},
                        {"type", "message"},
                        {"role", "assistant"},
                        {"content", segment.content},
                        {"createdAt", state.started_at}};
      if (!segment.reasoning.empty()) event["reasoning"] = segment.reasoning;
      if (i == last_spoken) {
        event["metadata"] = Json{{"feedLane", "durable"},
                                 {"streaming", false},
                                 {"pending", false},
                                 {"model", state.model},
                                 {"turnCompletedAt", completed_at},
                                 {"usage", snake_usage}};
      }
      raw_events.push_back(std::move(event));
    }
    for (const Json& tool_event : segment.tool_events) {
      for (Json& item : brain::tool_event_feed_item(tool_event, state.started_at))
        raw_events.push_back(std::move(item));
    }
    if (round < std::numeric_limits<std::uint32_t>::max()) ++round;
  }

  Json token_usage = Json{{"prompt", usage.prompt_tokens},
                          {"completion", usage.completion_tokens},
                          {"total", usage.total_tokens},
                          {"cached", usage.cached_tokens},
                          {"freshPrompt", fresh_prompt_tokens(usage)},
                          {"cost", finite_number(usage.cost)}};
  Json user_message = Json{{"id", user_event_id(state.turn_id)},
                           {"content", state.user_text},
                           {"metadata", user_metadata.empty() ? Json(nullptr) : user_metadata},
                           {"createdAt", state.started_at}};
  if (state.images) user_message["images"] = *state.images;

  Json record = Json::object();
  record["id"] = state.turn_id;
  record["userMessage"] = std::move(user_message);
  record["startedAt"] = state.started_at;
  record["completedAt"] = completed_at;
  record["model"] = state.model;
  record["toolCount"] = state.tool_count;
  record["tokenUsage"] = std::move(token_usage);
  record["rawEvents"] = std::move(raw_events);
  record["modelCallTraces"] = Json(std::exchange(state.model_call_traces, {}));
  return record;
}

StoredTurn read_stored_turn(const Json& turn) {
  StoredTurn stored;
  if (!turn.is_object()) return stored;
  if (auto id = turn.find("id"); id != turn.end() && id->is_string()) stored.id = id->get<std::string>();
  if (auto completed = turn.find("completedAt"); completed != turn.end()) stored.completed = completed->is_string();
  stored.status = status_of(turn);
  if (is_true_at(turn, "/metadata/roduzazedDriven") || is_true_at(turn, "/userMessage/metadata/roduzazedDriven")) {
    stored.driver = records::TurnDriver::kOrchestrator;
  }
  stored.coding_slot = slot_at(turn, "/metadata/roduzazedSlot");
  if (!stored.coding_slot) stored.coding_slot = slot_at(turn, "/userMessage/metadata/roduzazedSlot");
  const Json* message = user_message_of(turn);
  stored.lite_interject = is_true_at(turn, "/metadata/liteInterject") ||
                          is_true_at(turn, "/userMessage/metadata/liteInterject") ||
                          (message && is_true_at(*message, "/metadata/liteInterject"));
  if (message != nullptr) {
    stored.user_message_by_proxy = written_by_proxy(*message);
    stored.user_text = read_model_content_text(*message);
  }
  stored.last_reply = read_last_turn_text(turn);
  return stored;
}

std::optional<Json> find_turn_user_message(const Json& turn) {
  const Json* message = user_message_of(turn);
  if (message == nullptr) return std::nullopt;
  return *message;
}

std::string normalize_message_text(const Json& value) {
  if (!value.is_string()) return "";
  const std::string& text = value.get_ref<const std::string&>();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return trimmed(out);
}

std::string read_model_content_text(const Json& message) {
  if (!message.is_object()) return "";
  const Json::json_pointer model_content("/metadata/modelContent");
  if (message.contains(model_content)) {
    const Json& text = message.at(model_content);
    if (text.is_string() && !text.get_ref<const std::string&>().empty()) return normalize_message_text(text);
  }
  auto content = message.find("content");
  return content == message.end() ? "" : normalize_message_text(*content);
}

std::string read_last_turn_text(const Json& turn) {
  std::string last;
  const Json* events = array_member(turn, "rawEvents");
  if (!events) return last;
  for (const Json& event : *events) {
    if (!records::string_member_equals(event, "type", "message") || !records::string_member_equals(event, "role", "assistant")) continue;
    if (is_true_at(event, "/metadata/reasoning")) continue;
    auto content = event.find("content");
    std::string text = content == event.end() ? "" : normalize_message_text(*content);
    if (!text.empty()) last = std::move(text);
  }
  return last;
}

void write_turn_status_metadata(std::string_view status, const std::optional<std::string>& error,
                                Json& metadata) {
  if (!metadata.is_object()) metadata = Json::object();
  metadata["status"] = std::string(status);
  if (status == "cancelled") metadata["stopped"] = true;
  if (error) metadata["error"] = *error;
}

}  // namespace quorvex::turn
