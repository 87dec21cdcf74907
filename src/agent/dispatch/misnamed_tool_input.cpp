#include "agent/dispatch/misnamed_tool_input.h"

#include <string_view>
#include <vector>

namespace quorvex::dispatch {
namespace {

std::string backquoted_list(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) {
    if (!text.empty()) text += ", ";
    text += "`" + key + "`";
  }
  return text;
}

}  // namespace

std::optional<std::string> misnamed_tool_input(const tools::ToolDeclaration& tool, const Json& arguments) {
  if (!arguments.is_object() || arguments.empty() || tool.schema == nullptr || tool.fills_input == nullptr) {
    return std::nullopt;
  }
  const Json schema = tool.schema();
  const auto properties = schema.find("properties");
  if (properties == schema.end() || !properties->is_object() || properties->empty()) return std::nullopt;
  std::vector<std::string> unknown;
  bool names_one = false;
  for (const auto& [key, value] : arguments.items()) {
    if (properties->contains(key) || tool.fills_input(key)) {
      names_one = true;
    } else {
      unknown.push_back(key);
    }
  }
  // A call that gives one input the tool takes runs: the tool answers for what is missing or left over.
  if (unknown.empty() || names_one) return std::nullopt;
  std::vector<std::string> missing;
  if (const auto required = schema.find("required"); required != schema.end() && required->is_array()) {
    for (const Json& key : *required) {
      if (key.is_string() && !arguments.contains(key.get<std::string>())) missing.push_back(key.get<std::string>());
    }
  }
  std::vector<std::string> takes;
  for (const auto& [key, value] : properties->items()) takes.push_back(key);
  std::string message = std::string(tool.name) + " does not take " + backquoted_list(unknown) + ".";
  if (!missing.empty()) message += " It needs " + backquoted_list(missing) + ".";
  message += " Its inputs: " + backquoted_list(takes) + ". Call it again with those names.";
  return message;
}

}  // namespace quorvex::dispatch
