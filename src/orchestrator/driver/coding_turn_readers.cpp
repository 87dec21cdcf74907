#include "orchestrator/driver/coding_turn_readers.h"

#include "records/coding_slot.h"
#include "support/text.h"

namespace quorvex::orchestrator {
namespace {

// The member's text trimmed; "" when it is missing or not a string.
std::string trimmed_string_member(const Json& object, std::string_view key) {
  const Json* value = find_member(object, key);
  if (value == nullptr || !value->is_string()) return {};
  return trimmed(value->get_ref<const std::string&>());
}

bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U; }

}  // namespace

std::string normalize_coding_slot(std::string_view slot) {
  return records::is_slot_b(slot) ? "b" : "a";
}

std::string default_coding_slot() { return "a"; }

Json parse_json_text_or_empty(std::string_view text) {
  const std::string_view body = trim_white_space(text);
  if (body.empty()) return Json::object();
  Result<BoundedJson> parsed = parse_json_within_depth(body);
  if (!parsed) return Json::object();
  return std::move(parsed->value);
}

std::string read_coding_instructions(const Json& arguments) {
  if (!arguments.is_object()) return {};
  const Json* value = find_member(arguments, "instructions_to_coding_agent_this_turn");
  if (value == nullptr) value = find_member(arguments, "message");
  if (value == nullptr || !value->is_string()) return {};
  return trimmed(value->get_ref<const std::string&>());
}

Result<CloseAction> read_blocked_call(std::string_view tool_name, const Json& arguments) {
  if (tool_name == "blocked") {
    CloseAction action;
    action.status = "blocked";
    action.summary = trimmed_string_member(arguments, "summary");
    std::string blocker = trimmed_string_member(arguments, "blocker");
    if (!blocker.empty()) action.blocker = std::move(blocker);
    return action;
  }
  if (tool_name == "mark_outcome_as_fully_delivered") {
    CloseAction action;
    action.status = "done";
    action.summary = trimmed_string_member(arguments, "summary");
    return action;
  }
  return Err("Unknown close tool `" + std::string(tool_name) + "`.");
}

StreamFragment fragment_since(std::string_view text, std::size_t position) {
  if (position == 0) return {text, false};
  if (position > text.size()) return {text, true};
  if (position < text.size() && is_utf8_continuation(text[position])) return {text, true};
  return {text.substr(position), false};
}

}  // namespace quorvex::orchestrator
