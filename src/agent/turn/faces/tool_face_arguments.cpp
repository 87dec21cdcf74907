#include "agent/turn/faces/tool_face_arguments.h"

#include <array>
#include <span>
#include <utility>

#include "support/text.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/tools/agent_tool_list.h"

namespace quorvex::turn {

namespace {

constexpr std::string_view kWrapperName = "swissarmyknife";

constexpr std::array<std::string_view, 6> kEnvelopeKeys{"action", "toolName",  "tool",
                                                        "name",   "arguments", "input"};

constexpr std::array<std::string_view, 9> kLongTextKeys{
    "content",     "old_text",     "new_text",         "old_string",           "new_string",
    "replacement", "file_content", "replacement_text", "exact_text_to_replace"};

bool is_one_of(std::string_view key, std::span<const std::string_view> keys) {
  for (std::string_view candidate : keys) {
    if (candidate == key) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> offered_tool_name(std::string_view name) {
  const std::string_view core = trim_white_space(name);
  if (core.empty()) return std::nullopt;
  std::string candidate = tools::canonical_tool_wire_name(core).value_or(std::string(core));
  if (candidate.empty() || is_multi_tool_wrapper_name(candidate)) return std::nullopt;
  if (tools::lookup_tool_spec(candidate) == nullptr) return std::nullopt;
  return candidate;
}

bool is_multi_tool_wrapper_name(std::string_view name) {
  return name.size() == kWrapperName.size() && ascii_lower(name) == kWrapperName;
}

Json inner_tool_arguments(Json value) {
  for (std::string_view key : {"arguments", "input"}) {
    if (!value.is_object()) break;
    const auto it = value.find(key);
    if (it != value.end() && it->is_object()) return std::move(*it);
  }
  if (!value.is_object()) return Json::object();
  Json copy = Json::object();
  for (auto& [key, member] : value.items()) {
    if (!is_one_of(key, kEnvelopeKeys)) copy[key] = std::move(member);
  }
  return copy;
}

Json face_arguments_for_tool(std::string_view tool_name, Json arguments) {
  const tools::AgentToolSpec* row = tools::lookup_tool_spec(tool_name);
  const tools::ToolFamily* family = row != nullptr ? tools::find_tool_family(row->kind) : nullptr;
  if (family == nullptr || family->face.style != tools::ToolFaceStyle::kMcpTarget) {
    return inner_tool_arguments(std::move(arguments));
  }
  Json target = Json::object();
  if (!arguments.is_object()) return target;
  for (std::string_view key : {"server", "serverName", "tool"}) {
    const auto it = arguments.find(key);
    if (it == arguments.end() || !it->is_string()) continue;
    std::string text = trimmed(it->get_ref<const std::string&>());
    if (!text.empty()) target[std::string(key)] = std::move(text);
  }
  return target;
}

Json summarize_face_args(Json value) {
  if (value.is_array()) {
    Json copy = Json::array();
    for (Json& element : value) copy.push_back(summarize_face_args(std::move(element)));
    return copy;
  }
  if (!value.is_object()) return value;
  Json copy = Json::object();
  for (auto& [key, member] : value.items()) {
    if (is_one_of(key, kLongTextKeys)) {
      if (member.is_string()) copy[key + "Chars"] = member.get_ref<const std::string&>().size();
      continue;
    }
    copy[key] = summarize_face_args(std::move(member));
  }
  return copy;
}

void push_unique_ignoring_case(std::vector<std::string>& texts, std::unordered_set<std::string>& seen,
                               std::string_view text) {
  const std::string_view core = trim_white_space(text);
  if (core.empty()) return;
  if (!seen.insert(ascii_lower(core)).second) return;
  texts.emplace_back(core);
}

}  // namespace quorvex::turn
