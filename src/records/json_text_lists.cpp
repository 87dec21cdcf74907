#include "records/json_text_lists.h"

#include <utility>

#include "support/text.h"

namespace quorvex::records {

std::optional<std::string> json_value_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number()) return value.dump();
  return std::nullopt;
}

std::vector<std::string> collect_trimmed_json_strings(const Json& array) {
  std::vector<std::string> out;
  if (!array.is_array()) return out;
  for (const Json& element : array) {
    if (!element.is_string()) continue;
    if (std::string value = trimmed(element.get_ref<const std::string&>()); !value.empty()) {
      out.push_back(std::move(value));
    }
  }
  return out;
}

}  // namespace quorvex::records
