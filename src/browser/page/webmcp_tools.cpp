#include "browser/page/webmcp_tools.h"

#include <string_view>

#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::browser {
namespace {

constexpr std::size_t kMaxDescriptionChars = 240;
constexpr std::size_t kMaxSchemaBytes = 800;

std::string string_or_empty(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  if (member == nullptr || !member->is_string()) return {};
  return quorvex::trimmed(member->get_ref<const std::string&>());
}

// The text cut to at most `limit` bytes, ending before a character that would straddle the cut.
std::string_view first_bytes_on_boundary(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) --cut;
  return text.substr(0, cut);
}

std::string schema_text(const Json& element) {
  const Json* given = find_member(element, "inputSchema");
  Json schema = given != nullptr ? *given : Json{{"type", "object"}};
  auto text = to_json_text(schema);
  if (!text.ok()) return "{}";
  if (text->size() <= kMaxSchemaBytes) return std::move(text).value();
  std::string cut(first_bytes_on_boundary(*text, kMaxSchemaBytes));
  cut += "…";
  return cut;
}

}  // namespace

std::vector<WebMcpTool> parse_webmcp_tools(const Json& value) {
  std::vector<WebMcpTool> tools;
  if (!value.is_array()) return tools;
  for (const Json& element : value) {
    if (tools.size() >= kMaxWebMcpTools) break;
    std::string name = string_or_empty(element, "name");
    if (name.empty()) continue;
    std::string description(first_chars(string_or_empty(element, "description"), kMaxDescriptionChars));
    tools.push_back(WebMcpTool{std::move(name), std::move(description), schema_text(element)});
  }
  return tools;
}

std::string render_webmcp_tools(const std::vector<WebMcpTool>& tools) {
  if (tools.empty()) return {};
  std::vector<std::string> lines;
  lines.emplace_back();
  lines.push_back("WEBMCP tools (" + std::to_string(tools.size()) + ") — call browser_webmcp with the exact name:");
  for (const WebMcpTool& tool : tools) {
    lines.push_back(tool.description.empty() ? "- " + tool.name : "- " + tool.name + ": " + tool.description);
    std::string schema = quorvex::trimmed(tool.input_schema);
    if (!schema.empty() && schema != "{}" && schema != R"({"type":"object"})") lines.push_back("  input: " + schema);
  }
  return join_lines(lines);
}

}  // namespace quorvex::browser
