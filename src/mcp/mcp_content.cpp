#include "mcp/mcp_content.h"

#include "support/text.h"

namespace quorvex::mcp {

std::string render_mcp_content_text(const std::vector<Json>& items) {
  std::vector<std::string> pieces;
  for (const Json& item : items) {
    const bool text_item =
        item.is_object() && item.value("type", Json()) == "text" && item.contains("text") && item["text"].is_string();
    if (text_item) {
      pieces.push_back(item["text"].get<std::string>());
      continue;
    }
    auto pretty = to_pretty_json_text(item);
    if (pretty.ok()) pieces.push_back(std::move(pretty).value());
  }
  return trimmed(join_lines(pieces));
}

}  // namespace quorvex::mcp
