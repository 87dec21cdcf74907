#include "agent/core/tool_wire_text.h"

#include <algorithm>

#include "paths/path_forms.h"
#include "support/json_dump.h"
#include "support/text.h"
#include "support/text_clip.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/core/tool_unit.h"

namespace quorvex::tools {

std::string render_json_value_text(const Json& value) {
  // Json keeps object members in a sorted map, so its compact form is already canonical.
  std::string text;
  append_json_dump(text, value);
  return text;
}

std::string mint_wire_arguments(const Json& arguments) {
  if (arguments.is_null()) return "{}";
  if (arguments.is_object() || arguments.is_array()) return render_json_value_text(arguments);
  return render_json_value_text(Json{{"value", arguments}});
}

std::string strip_tool_call_part_suffix(std::string_view id) {
  const std::string_view trimmed_id = trim_white_space(id);
  const std::size_t marker = trimmed_id.rfind(":p");
  if (marker == std::string_view::npos || marker == 0) return std::string(trimmed_id);
  const std::string_view digits = trimmed_id.substr(marker + 2);
  const bool all_digits =
      !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  return std::string(all_digits ? trimmed_id.substr(0, marker) : trimmed_id);
}

std::string read_block_source_path(const Json& block) {
  for (std::string_view key : {"path", "sourceFile", "source_file"}) {
    const Json* value = find_member(block, key);
    if (value == nullptr || !value->is_string()) continue;
    std::string path = paths::rooted_path_form_or_empty(value->get_ref<const std::string&>());
    if (!path.empty()) return path;
  }
  return {};
}

bool path_list_contains(std::string_view path, const std::vector<std::string>& list) {
  const std::string wanted = paths::rooted_path_form_or_empty(path);
  if (wanted.empty()) return false;
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& entry) { return paths::rooted_path_form_or_empty(entry) == wanted; });
}

std::vector<std::string> quote_truncated_path_list(const std::vector<std::string>& texts, std::size_t limit) {
  std::vector<std::string> quoted;
  quoted.reserve(texts.size());
  for (const std::string& text : texts) quoted.push_back("\"" + truncate_chars(text, limit) + "\"");
  return quoted;
}

std::string join_quoted_texts(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& quoted : quote_truncated_path_list(texts, 90)) {
    if (!joined.empty()) joined += ", ";
    joined += quoted;
  }
  return joined;
}

std::string compute_tool_call_signature(const ToolCall& call) {
  const std::string name = wire_tool_name_or_raw(call.name);
  std::string signature = name + "\n";
  const ToolDeclaration* tool = lookup_tool_declaration(name);
  const auto ignores = [&] {
    if (tool == nullptr || !call.arguments.is_object()) return false;
    return std::any_of(tool->signature_ignores.begin(), tool->signature_ignores.end(),
                       [&](std::string_view key) { return call.arguments.contains(key); });
  };
  if (!ignores()) {
    append_json_dump(signature, call.arguments);
    return signature;
  }
  Json arguments = call.arguments;
  for (std::string_view ignored : tool->signature_ignores) arguments.erase(std::string(ignored));
  append_json_dump(signature, arguments);
  return signature;
}

}  // namespace quorvex::tools
