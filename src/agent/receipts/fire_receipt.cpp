#include "agent/receipts/fire_receipt.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "agent/core/result_outcome.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/agent_tool_list.h"
#include "agent/tools/skills/loaded_skills.h"
#include "support/text.h"

namespace quorvex::tools {

namespace {

constexpr std::string_view kRepeatRedirect = "duplicate_tool_call_redirect";

std::string canonical_or_self(const std::string& name) { return canonical_tool_wire_name(name).value_or(name); }

std::string result_call_id(const ToolResult& result) {
  if (std::string transport = trimmed(result.transport_tool_call_id); !transport.empty()) return transport;
  return strip_tool_call_part_suffix(result.id);
}


// A successful call is restated as its family says; a kind no family has keeps its name and no arguments.
FiredToolCall entry_of_success(const ToolResult& result, const std::string& name, const std::string& kind) {
  for (const ToolFamily* family : agent_tool_list()) {
    if (family->labels.wire_kind != kind) continue;
    if (family->restated_call != nullptr) return family->restated_call(result, name);
    break;
  }
  return {fired_name_or(name, kind), "{}", false};
}

FiredToolCall entry_of_result(const ToolResult& result) {
  const std::string name = trimmed(result.name);
  if (result_outcome(result).code == kRepeatRedirect) {
    const Json& emitted = result.emitted_arguments;
    return {name, mint_wire_arguments(emitted.is_object() ? emitted : Json::object()), false};
  }
  if (result.has_error()) return {fired_name_or(name, "reject"), std::string(), true};
  return entry_of_success(result, name, trimmed(result.wire_kind));
}

void merge_entry(FiredToolCall& entry, FiredToolCall next) {
  if (entry.name.empty() && trim_white_space(entry.arguments).empty()) {
    entry = std::move(next);
    return;
  }
  const std::string held = trimmed(entry.name);
  const std::string added = trimmed(next.name);
  if (!held.empty() && !added.empty() && held != added && canonical_or_self(held) != canonical_or_self(added)) {
    return;  // another tool under the same id
  }
  if (next.keep_call_arguments) return;
  entry.keep_call_arguments = false;
  if (!trim_white_space(next.arguments).empty())
    entry.arguments = merge_wire_arguments(entry.arguments, next.arguments);
  if (entry.name.empty()) entry.name = std::move(next.name);
}

bool is_empty_argument_text(std::string_view text) { return text.empty() || text == "{}"; }

std::optional<Json> parsed_object(std::string_view text) {
  Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

FireReceipt fire_tool_receipts(std::span<const ToolResult> results) {
  FireReceipt receipt;
  for (const ToolResult& result : results) {
    const std::string call_id = result_call_id(result);
    if (call_id.empty()) continue;
    if (is_skill_load_entry(result)) continue;  // its skill text is seated apart; the call leaves the history
    merge_entry(receipt[call_id], entry_of_result(result));
  }
  return receipt;
}

std::optional<FiredToolCall> fired_call_for_name(std::string_view name, const Json& arguments) {
  const std::string_view trimmed_name = trim_white_space(name);
  if (trimmed_name.empty()) return std::nullopt;
  std::optional<std::string> canonical = canonical_tool_wire_name(trimmed_name);
  if (!canonical) return std::nullopt;
  return FiredToolCall{std::move(*canonical), mint_wire_arguments(arguments), false};
}

FiredToolCall resolve_fired_tool_call(const FiredToolCall& entry, std::string_view call_name) {
  // An entry that keeps the call's arguments still names the tool by its wire name: a read the model
  // asked for as "read" is written as workspace_read_files.
  if (entry.keep_call_arguments) {
    const std::string name = trimmed(entry.name);
    return {name.empty() ? entry.name : canonical_or_self(name), entry.arguments, true};
  }
  Json arguments = Json::parse(trim_white_space(entry.arguments), nullptr, false);
  if (arguments.is_discarded() || !arguments.is_object()) arguments = Json::object();
  if (auto fired = fired_call_for_name(entry.name, arguments)) return *fired;
  if (auto fired = fired_call_for_name(call_name, arguments)) return *fired;
  return {entry.name, entry.arguments, false};
}

std::string merge_wire_arguments(std::string_view earlier_text, std::string_view later_text) {
  const std::string_view earlier = trim_white_space(earlier_text);
  const std::string_view later = trim_white_space(later_text);
  if (is_empty_argument_text(later)) return is_empty_argument_text(earlier) ? "{}" : std::string(earlier);
  if (is_empty_argument_text(earlier)) return std::string(later);
  std::optional<Json> merged = parsed_object(earlier);
  if (!merged) return std::string(later);
  const std::optional<Json> extra = parsed_object(later);
  if (!extra) return std::string(earlier);
  for (const auto& [key, value] : extra->items()) {
    const auto existing = merged->find(key);
    if (existing == merged->end()) {
      (*merged)[key] = value;
    } else if (existing->is_string() && value.is_string()) {
      if (*existing != value && !value.get_ref<const std::string&>().empty())
        *existing = Json::array({*existing, value});
    } else if (existing->is_array() && value.is_array()) {
      for (const Json& element : value) {
        if (std::find(existing->begin(), existing->end(), element) == existing->end()) existing->push_back(element);
      }
    }
  }
  return mint_wire_arguments(*merged);
}

}  // namespace quorvex::tools
