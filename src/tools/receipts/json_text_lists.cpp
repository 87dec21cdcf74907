#include "tools/receipts/json_text_lists.h"

#include "support/text.h"

namespace quorvex::tools {

std::vector<std::string> collect_trimmed_json_strings(const Json& items) {
  std::vector<std::string> texts;
  if (!items.is_array()) return texts;
  for (const Json& item : items) {
    if (!item.is_string()) continue;
    std::string text = trimmed(item.get_ref<const std::string&>());
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace quorvex::tools
