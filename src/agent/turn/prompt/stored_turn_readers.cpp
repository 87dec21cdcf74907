#include "agent/turn/prompt/stored_turn_readers.h"

#include "records/member_readers.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

bool is_true_at(const Json& value, const char* pointer) {
  const Json::json_pointer at(pointer);
  return value.is_object() && value.contains(at) && value.at(at).is_boolean() && value.at(at).get<bool>();
}

}  // namespace

std::vector<Json> collect_history_turns(const Json& thread, bool drop_all, std::size_t skip) {
  std::vector<Json> turns;
  if (!thread.is_object() || drop_all) return turns;
  auto found = thread.find("turns");
  if (found == thread.end() || !found->is_array()) return turns;
  const Json& all = *found;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Json& turn = all[i];
    const bool completed = turn.is_object() && turn.contains("completedAt") && turn["completedAt"].is_string();
    if (i + 1 == all.size() && !completed) continue;
    if (is_true_at(turn, "/metadata/roduzazedDriven") || is_true_at(turn, "/userMessage/metadata/roduzazedDriven")) {
      continue;
    }
    turns.push_back(turn);
  }
  if (skip > 0) turns.erase(turns.begin(), turns.begin() + static_cast<std::ptrdiff_t>(std::min(skip, turns.size())));
  return turns;
}

std::optional<Json> find_turn_user_message(const Json& turn) {
  if (const Json* events = array_member(turn, "rawEvents")) {
    for (const Json& event : *events) {
      if (records::string_member_equals(event, "type", "message") && records::string_member_equals(event, "role", "user")) return event;
    }
  }
  if (turn.is_object()) {
    auto found = turn.find("userMessage");
    if (found != turn.end()) return *found;
  }
  return std::nullopt;
}

bool is_lite_interject_turn(const Json& turn) {
  if (is_true_at(turn, "/metadata/liteInterject") || is_true_at(turn, "/userMessage/metadata/liteInterject")) {
    return true;
  }
  std::optional<Json> message = find_turn_user_message(turn);
  return message && is_true_at(*message, "/metadata/liteInterject");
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

}  // namespace quorvex::tools
