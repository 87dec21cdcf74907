#include "agent/tools/shared/workspace/tool_args.h"

#include <utility>

#include "support/text.h"

namespace quorvex::tools {
namespace {

std::vector<std::string> texts_of_array(const Json& array) {
  std::vector<std::string> out;
  for (const Json& element : array) {
    auto text = json_value_text(element);
    if (!text) continue;
    std::string item = trimmed(*text);
    if (!item.empty()) out.push_back(std::move(item));
  }
  return out;
}

}  // namespace

std::optional<std::string> json_value_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number()) return value.dump();
  return std::nullopt;
}

std::vector<std::string> read_string_list_arg(const Json& args, std::string_view key) {
  if (!args.is_object()) return {};
  const auto found = args.find(std::string(key));
  if (found == args.end()) return {};
  if (found->is_array()) return texts_of_array(*found);
  auto text = json_value_text(*found);
  if (!text) return {};
  std::string item = trimmed(*text);
  if (item.empty()) return {};
  if (item.front() == '[') {
    Json parsed = Json::parse(item, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_array()) return texts_of_array(parsed);
  }
  return {std::move(item)};
}

}  // namespace quorvex::tools
