#include "turn/conversation_parts.h"

#include <algorithm>
#include <string_view>

#include "support/line_endings.h"
#include "support/text.h"

namespace quorvex::turn {
namespace {

bool is_true_at(const Json& part, const char* pointer) {
  const Json::json_pointer path(pointer);
  return part.contains(path) && part.at(path) == Json(true);
}

bool has_no_text(const Json& part) {
  const auto content = part.find("content");
  if (content == part.end() || !content->is_string()) return true;
  return trim_white_space(normalize_crlf(content->get_ref<const std::string&>())).empty();
}

bool is_empty_text_part(const Json& part) {
  if (!part.is_object()) return false;
  const auto type = part.find("type");
  if (type == part.end() || *type != Json("text")) return false;
  if (!has_no_text(part)) return false;
  return !is_true_at(part, "/metadata/pending") && !is_true_at(part, "/metadata/streaming");
}

}  // namespace

std::vector<Json> drop_empty_text_parts(std::vector<Json> parts) {
  std::erase_if(parts, is_empty_text_part);
  return parts;
}

std::vector<std::string> object_member_lines(const std::vector<std::string>& keys, const Json& object,
                                             const std::function<std::string(const Json&)>& render_value) {
  std::vector<std::string> lines;
  lines.reserve(keys.size());
  for (const std::string& key : keys) {
    lines.push_back(Json(key).dump() + ":" + render_value(object.at(key)));
  }
  return lines;
}

}  // namespace quorvex::turn
