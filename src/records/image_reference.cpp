#include "records/image_reference.h"

namespace quorvex::records {

std::optional<std::string> read_image_reference(const Json& value) {
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
  }
  if (!value.is_object()) return std::nullopt;
  for (const char* key : {"url", "dataUrl", "src"}) {
    const auto found = value.find(key);
    if (found == value.end()) continue;
    if (!found->is_string() || found->get_ref<const std::string&>().empty()) return std::nullopt;
    return found->get<std::string>();
  }
  return std::nullopt;
}

}  // namespace quorvex::records
