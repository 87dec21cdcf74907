#include "agent/workspace_tools/tool_args.h"

#include <utility>

#include "records/json_text_lists.h"
#include "support/json.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

std::vector<std::string> texts_of_array(const Json& array) {
  std::vector<std::string> out;
  for (const Json& element : array) {
    auto text = records::json_value_text(element);
    if (!text) continue;
    std::string item = trimmed(*text);
    if (!item.empty()) out.push_back(std::move(item));
  }
  return out;
}

std::vector<std::string> loose_texts(const Json& value) {
  if (value.is_array()) return texts_of_array(value);
  auto text = records::json_value_text(value);
  if (!text) return {};
  std::string item = trimmed(*text);
  if (item.empty()) return {};
  if (item.front() == '[') {
    Json parsed = Json::parse(item, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_array()) return texts_of_array(parsed);
  }
  return {std::move(item)};
}

}  // namespace

records::ReadStatus read_loose_text_list(records::Deserializer& from, std::vector<std::string>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = loose_texts(value);
  return {};
}

}  // namespace quorvex::tools
