#include "agent/turn/prompt/conversation_items.h"

#include <string>

namespace quorvex::turn {

std::vector<std::string> read_image_refs(const Json& images) {
  std::vector<std::string> refs;
  if (!images.is_array()) return refs;
  for (const Json& image : images) {
    if (image.is_string()) {
      if (!image.get_ref<const std::string&>().empty()) refs.push_back(image.get<std::string>());
      continue;
    }
    if (!image.is_object()) continue;
    for (const char* key : {"url", "dataUrl", "src"}) {
      auto found = image.find(key);
      if (found == image.end()) continue;
      if (found->is_string() && !found->get_ref<const std::string&>().empty()) {
        refs.push_back(found->get<std::string>());
      }
      break;
    }
  }
  return refs;
}

}  // namespace quorvex::turn
