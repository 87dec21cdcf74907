#include "records/structured_reply.h"

#include "records/text_deserializer.h"
#include "support/text.h"

namespace quorvex::records {
namespace {

// Length of the invisible mark at the start of text: zero-width space, non-joiner and joiner,
// word joiner, byte-order mark.
std::size_t leading_mark_length(std::string_view text) {
  if (text.size() < 3) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  const auto b1 = static_cast<unsigned char>(text[1]);
  const auto b2 = static_cast<unsigned char>(text[2]);
  if (b0 == 0xE2 && b1 == 0x80 && b2 >= 0x8B && b2 <= 0x8D) return 3;  // U+200B..U+200D
  if (b0 == 0xE2 && b1 == 0x81 && b2 == 0xA0) return 3;                // U+2060
  if (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF) return 3;                // U+FEFF
  return 0;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

std::string extract_structured_json(std::string_view reply) {
  std::string_view text = trim_white_space(reply);
  while (const std::size_t n = leading_mark_length(text)) text.remove_prefix(n);
  text = trim_white_space(text);

  if (text.size() > 2 && (text.starts_with("```") || text.starts_with("~~~"))) {
    const std::string_view fence = text.substr(0, 3);
    std::string_view body = text.substr(3);
    if (body.size() >= 4 && (body.starts_with("json") || body.starts_with("JSON"))) body.remove_prefix(4);
    while (!body.empty() && is_ascii_space(body.front())) body.remove_prefix(1);
    if (const std::size_t closing = body.rfind(fence); closing != std::string_view::npos) {
      body = body.substr(0, closing);
    }
    text = trim_white_space(body);
  }

  const std::string lower = ascii_lower(text);
  constexpr std::string_view kOpen = "<think>";
  constexpr std::string_view kClose = "</think>";
  if (const std::size_t open = lower.find(kOpen); open != std::string::npos) {
    if (const std::size_t close = lower.find(kClose, open + kOpen.size()); close != std::string::npos) {
      const std::string_view after = trim_white_space(text.substr(close + kClose.size()));
      if (!after.empty()) text = after;
    }
  }
  return std::string(trim_white_space(text));
}

std::optional<Json> parse_first_json_value(std::string_view text) {
  const std::size_t start = text.find_first_of("{[");
  if (start == std::string_view::npos) return std::nullopt;
  TextDeserializer reader(text.substr(start));
  Json value;
  if (!reader.any(value).ok()) return std::nullopt;
  return value;
}

}  // namespace quorvex::records
