#include "agent/receipts/reseating/tool_argument_compaction.h"

#include <algorithm>

#include "support/text.h"
#include "agent/core/tool_wire_text.h"

namespace quorvex::tools {
namespace {

bool item_path_listed(const Json& item, const std::vector<std::string>& paths) {
  if (!item.is_object()) return false;
  auto path = item.find("path");
  return path != item.end() && path->is_string() &&
         path_list_contains(path->get_ref<const std::string&>(), paths);
}

bool any_edit_listed(const Json& edits, const std::vector<std::string>& paths) {
  return std::any_of(edits.begin(), edits.end(),
                     [&](const Json& item) { return item_path_listed(item, paths); });
}

Json* member(Json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::string compact_tool_arguments(std::string_view argument_text, const std::vector<std::string>& paths) {
  const std::string_view text = trim_white_space(argument_text);
  if (text.empty()) return std::string(argument_text);
  auto parsed = parse_json(text);
  if (!parsed.ok()) return std::string(argument_text);
  Json value = std::move(*parsed);
  prune_tool_arguments(value, paths);
  auto compact = to_json_text(value);
  return compact.ok() ? *compact : std::string(argument_text);
}

void prune_tool_arguments(Json& value, const std::vector<std::string>& paths) {
  if (value.is_array()) {
    for (Json& item : value) prune_tool_arguments(item, paths);
    return;
  }
  if (!value.is_object()) return;
  if (Json* edits = member(value, "edits"); edits && edits->is_array()) {
    Json kept = Json::array();
    for (Json& item : *edits) {
      if (item_path_listed(item, paths)) kept.push_back(std::move(item));
    }
    *edits = std::move(kept);
  }
  if (Json* arguments = member(value, "arguments")) prune_tool_arguments(*arguments, paths);
  if (Json* actions = member(value, "actions"); actions && actions->is_array()) {
    Json kept = Json::array();
    for (Json& action : *actions) {
      prune_tool_arguments(action, paths);
      if (action_touches_paths(action, paths)) kept.push_back(std::move(action));
    }
    *actions = std::move(kept);
  }
  if (Json* payloads = member(value, "payloads")) prune_tool_arguments(*payloads, paths);
}

bool action_touches_paths(const Json& action, const std::vector<std::string>& paths) {
  if (!action.is_object()) return true;
  if (auto edits = action.find("edits"); edits != action.end() && edits->is_array()) {
    return any_edit_listed(*edits, paths);
  }
  if (auto arguments = action.find("arguments"); arguments != action.end() && arguments->is_object()) {
    if (auto edits = arguments->find("edits"); edits != arguments->end() && edits->is_array()) {
      return any_edit_listed(*edits, paths);
    }
    if (auto path = arguments->find("path"); path != arguments->end() && path->is_string()) {
      return path_list_contains(path->get_ref<const std::string&>(), paths);
    }
  }
  if (auto path = action.find("path"); path != action.end() && path->is_string()) {
    return path_list_contains(path->get_ref<const std::string&>(), paths);
  }
  return true;
}

}  // namespace quorvex::tools
