#include "agent/turn/snapshot/turn_record.h"

#include <limits>
#include <utility>

#include "brain/stored_event_feed.h"
#include "records/description.h"
#include "records/member_readers.h"
#include "records/record_json.h"
#include "support/text.h"
#include "support/time.h"
#include "agent/turn/snapshot/snake_case_usage.h"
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

// The metadata of the user message of a stored turn: what the model got instead of the user's text,
// and the marks of a message the Roduzazed wrote for the user.
struct UserMessageMetadata {
  std::optional<std::string> model_content;
  std::optional<bool> via_roduzazed;
  std::optional<bool> human_proxy;
  std::optional<std::string> actor;

  bool empty() const { return !model_content && !via_roduzazed && !human_proxy && !actor; }
};

const records::RecordDescription<UserMessageMetadata>& describe(records::Tag<UserMessageMetadata>) {
  using R = UserMessageMetadata;
  static const auto description = records::RecordDescription<R>("UserMessageMetadata")
                                      .optional("modelContent", &R::model_content)
                                      .omit_when_absent()
                                      .optional("viaRoduzazed", &R::via_roduzazed)
                                      .omit_when_absent()
                                      .optional("humanProxy", &R::human_proxy)
                                      .omit_when_absent()
                                      .optional("actor", &R::actor)
                                      .omit_when_absent();
  return description;
}

// What the last assistant message of a turn says of the finished turn.
struct ClosingMessageMetadata {
  std::string feed_lane = "durable";
  bool streaming = false;
  bool pending = false;
  std::string model;
  std::string turn_completed_at;
  SnakeCaseUsage usage;
};

const records::RecordDescription<ClosingMessageMetadata>& describe(records::Tag<ClosingMessageMetadata>) {
  using R = ClosingMessageMetadata;
  static const auto description = records::RecordDescription<R>("ClosingMessageMetadata")
                                      .required("feedLane", &R::feed_lane)
                                      .required("streaming", &R::streaming)
                                      .required("pending", &R::pending)
                                      .required("model", &R::model)
                                      .required("turnCompletedAt", &R::turn_completed_at)
                                      .required("usage", &R::usage);
  return description;
}

// The user's "message" event of a stored turn.
struct UserMessageEvent {
  std::string id;
  std::string type = "message";
  std::string role = "user";
  std::string content;
  std::string created_at;
  std::optional<Json> images;
  std::optional<UserMessageMetadata> metadata;
};

const records::RecordDescription<UserMessageEvent>& describe(records::Tag<UserMessageEvent>) {
  using R = UserMessageEvent;
  static const auto description = records::RecordDescription<R>("UserMessageEvent")
                                      .required("id", &R::id)
                                      .required("type", &R::type)
                                      .required("role", &R::role)
                                      .required("content", &R::content)
                                      .required("createdAt", &R::created_at)
                                      .optional("images", &R::images)
                                      .omit_when_absent()
                                      .optional("metadata", &R::metadata)
                                      .omit_when_absent();
  return description;
}

// The "message" event of an assistant round that spoke: its reasoning, and for the last round that spoke,
// the closing metadata.
struct AssistantMessageEvent {
  std::string id;
  std::string type = "message";
  std::string role = "assistant";
  std::string content;
  std::string created_at;
  std::optional<std::string> reasoning;
  std::optional<ClosingMessageMetadata> metadata;
};

const records::RecordDescription<AssistantMessageEvent>& describe(records::Tag<AssistantMessageEvent>) {
  using R = AssistantMessageEvent;
  static const auto description = records::RecordDescription<R>("AssistantMessageEvent")
                                      .required("id", &R::id)
                                      .required("type", &R::type)
                                      .required("role", &R::role)
                                      .required("content", &R::content)
                                      .required("createdAt", &R::created_at)
                                      .optional("reasoning", &R::reasoning)
                                      .omit_when_absent()
                                      .optional("metadata", &R::metadata)
                                      .omit_when_absent();
  return description;
}

// The usage of a stored turn under its camel-case names.
struct TurnTokenUsage {
  std::uint32_t prompt = 0;
  std::uint32_t completion = 0;
  std::uint32_t total = 0;
  std::uint32_t cached = 0;
  std::uint32_t fresh_prompt = 0;
  double cost = 0.0;  // null when not finite
};

const records::RecordDescription<TurnTokenUsage>& describe(records::Tag<TurnTokenUsage>) {
  using R = TurnTokenUsage;
  static const auto description = records::RecordDescription<R>("TurnTokenUsage")
                                      .required("prompt", &R::prompt)
                                      .required("completion", &R::completion)
                                      .required("total", &R::total)
                                      .required("cached", &R::cached)
                                      .required("freshPrompt", &R::fresh_prompt)
                                      .required("cost", &R::cost);
  return description;
}

// The user message of a stored turn; its metadata is null when it has none.
struct StoredUserMessage {
  std::string id;
  std::string content;
  std::optional<UserMessageMetadata> metadata;
  std::string created_at;
  std::optional<Json> images;
};

const records::RecordDescription<StoredUserMessage>& describe(records::Tag<StoredUserMessage>) {
  using R = StoredUserMessage;
  static const auto description = records::RecordDescription<R>("StoredUserMessage")
                                      .required("id", &R::id)
                                      .required("content", &R::content)
                                      .optional("metadata", &R::metadata)
                                      .required("createdAt", &R::created_at)
                                      .optional("images", &R::images)
                                      .omit_when_absent();
  return description;
}

// The stored turn a finished turn leaves. Its writer is written by hand, not by the records engine, so
// that the events and the model-call traces (which hold every request body) move into the stored turn
// rather than being copied.
struct TurnRecord {
  std::string id;
  StoredUserMessage user_message;
  std::string started_at;
  std::string completed_at;
  std::string model;
  std::uint32_t tool_count = 0;
  TurnTokenUsage token_usage;
  std::vector<Json> raw_events;
  std::vector<Json> model_call_traces;
};

Json write_turn_record(TurnRecord&& record) {
  return Json{{"id", std::move(record.id)},
              {"userMessage", records::to_json_value(record.user_message)},
              {"startedAt", std::move(record.started_at)},
              {"completedAt", std::move(record.completed_at)},
              {"model", std::move(record.model)},
              {"toolCount", record.tool_count},
              {"tokenUsage", records::to_json_value(record.token_usage)},
              {"rawEvents", Json(std::move(record.raw_events))},
              {"modelCallTraces", Json(std::move(record.model_call_traces))}};
}

UserMessageMetadata user_message_metadata(const TurnSnapshotState& state) {
  UserMessageMetadata metadata;
  if (state.model_content) {
    std::string content = trimmed(*state.model_content);
    if (!content.empty() && content != trim_white_space(state.user_text)) metadata.model_content = std::move(content);
  }
  if (state.origin == records::TurnOrigin::kOrchestrator) {
    metadata.via_roduzazed = true;
    metadata.human_proxy = true;
    metadata.actor = "roduzazed";
  }
  return metadata;
}
}  // namespace

Json snapshot_user_metadata(const TurnSnapshotState& state) {
  return records::to_json_value(user_message_metadata(state));
}

Json snapshot_turn_record(TurnSnapshotState& state) {
  UserMessageMetadata user_metadata = user_message_metadata(state);
  std::optional<UserMessageMetadata> metadata;
  if (!user_metadata.empty()) metadata = std::move(user_metadata);

  TurnRecord record;
  record.id = state.turn_id;
  record.started_at = state.started_at;
  record.completed_at = now_rfc3339();
  record.model = state.model;
  record.tool_count = state.tool_count;
  record.raw_events.push_back(records::to_json_value(UserMessageEvent{
      user_event_id(state.turn_id), "message", "user", state.user_text, state.started_at, state.images, metadata}));

  std::size_t last_spoken = state.segments.size();
  for (std::size_t i = 0; i < state.segments.size(); ++i) {
    if (!state.segments[i].content.empty()) last_spoken = i;
  }
  const llm::LlmUsage& usage = state.usage;
  SnakeCaseUsage snake_usage = snake_case_usage(usage);
  snake_usage.fresh_prompt_tokens = fresh_prompt_tokens(usage);

  std::uint32_t round = 1;
  for (std::size_t i = 0; i < state.segments.size(); ++i) {
    const AssistantSegment& segment = state.segments[i];
    if (!segment.content.empty()) {
      AssistantMessageEvent event;
      event.id = mint_assistant_live_id("", state.turn_id, round);
      event.content = segment.content;
      event.created_at = state.started_at;
      if (!segment.reasoning.empty()) event.reasoning = segment.reasoning;
      if (i == last_spoken) {
        event.metadata = ClosingMessageMetadata{"durable", false, false, state.model, record.completed_at, snake_usage};
      }
      record.raw_events.push_back(records::to_json_value(event));
    }
    for (const Json& tool_event : segment.tool_events) {
      for (Json& item : brain::tool_event_feed_item(tool_event, state.started_at))
        record.raw_events.push_back(std::move(item));
    }
    if (round < std::numeric_limits<std::uint32_t>::max()) ++round;
  }

  record.token_usage = TurnTokenUsage{usage.prompt_tokens, usage.completion_tokens, usage.total_tokens,
                                      usage.cached_tokens,  fresh_prompt_tokens(usage), usage.cost};
  record.user_message =
      StoredUserMessage{user_event_id(state.turn_id), state.user_text, std::move(metadata), state.started_at, state.images};
  record.model_call_traces = std::exchange(state.model_call_traces, {});
  return write_turn_record(std::move(record));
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
