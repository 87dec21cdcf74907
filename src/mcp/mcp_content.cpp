#include "mcp/mcp_content.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "support/text.h"

namespace quorvex::mcp {

namespace {

bool is_text_item(const Json& item) {
  return item.is_object() && item.value("type", Json()) == "text" && item.contains("text") && item["text"].is_string();
}

std::string string_or_empty(const Json& object, std::string_view key) {
  const Json* value = find_member(object, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// The number of bytes a base64 text stands for.
std::size_t decoded_size(std::string_view base64) {
  std::size_t symbols = 0;
  for (char c : base64) {
    if (c != '=' && c != '\n' && c != '\r' && c != ' ') ++symbols;
  }
  return symbols * 3 / 4;
}

// The note that stands for an item's base64 data; none for an item without such data.
std::optional<std::string> binary_note(const Json& item) {
  if (!item.is_object()) return std::nullopt;
  const std::string type = string_or_empty(item, "type");
  const Json* carrier = &item;
  std::string data_key = "data";
  std::string uri;
  if (type == "resource") {
    const Json* resource = find_member(item, "resource");
    if (resource == nullptr || !resource->is_object()) return std::nullopt;
    carrier = resource;
    data_key = "blob";
    uri = string_or_empty(*resource, "uri");
  } else if (type != "image" && type != "audio") {
    return std::nullopt;
  }
  const Json* data = find_member(*carrier, data_key);
  if (data == nullptr || !data->is_string()) return std::nullopt;
  std::string note = "[" + type + ": ";
  if (!uri.empty()) note += uri + ", ";
  const std::string mime = string_or_empty(*carrier, "mimeType");
  if (!mime.empty()) note += mime + ", ";
  const std::size_t bytes = decoded_size(data->get_ref<const std::string&>());
  note += std::to_string(bytes) + (bytes == 1 ? " byte, not shown]" : " bytes, not shown]");
  return note;
}

// Collects the texts of `value` into `texts`; false when it holds anything but texts, objects and arrays.
bool collect_texts(const Json& value, std::vector<const std::string*>& texts) {
  if (value.is_string()) {
    texts.push_back(&value.get_ref<const std::string&>());
    return true;
  }
  if (!value.is_object() && !value.is_array()) return false;
  for (const Json& each : value) {
    if (!collect_texts(each, texts)) return false;
  }
  return true;
}

}  // namespace

std::string render_mcp_content_text(const std::vector<Json>& items) {
  std::vector<std::string> pieces;
  for (const Json& item : items) {
    if (is_text_item(item)) {
      pieces.push_back(item["text"].get<std::string>());
      continue;
    }
    if (auto note = binary_note(item)) {
      pieces.push_back(std::move(*note));
      continue;
    }
    auto pretty = to_pretty_json_text(item);
    if (pretty.ok()) pieces.push_back(std::move(pretty).value());
  }
  return trimmed(join_lines(pieces));
}

bool text_carries_structured_content(const std::vector<Json>& items, const Json& structured) {
  std::vector<std::string_view> texts;
  for (const Json& item : items) {
    if (is_text_item(item)) texts.push_back(item["text"].get_ref<const std::string&>());
  }
  for (std::string_view text : texts) {
    const std::string_view body = trim_white_space(text);
    if (body.empty() || (body.front() != '{' && body.front() != '[')) continue;
    auto parsed = parse_json_within_depth(body);
    if (parsed.ok() && parsed->value == structured) return true;
  }
  std::vector<const std::string*> values;
  if (!collect_texts(structured, values)) return false;
  bool any = false;
  for (const std::string* value : values) {
    if (value->empty()) continue;
    any = true;
    bool found = false;
    for (std::string_view text : texts) found = found || text.find(*value) != std::string_view::npos;
    if (!found) return false;
  }
  return any;
}

}  // namespace quorvex::mcp
