#include "support/json.h"

#include <cmath>
#include <exception>

namespace quorvex {
namespace {

// Length of the Unicode white-space character at the start of text (0 when none).
std::size_t leading_space_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  if (b0 == 0xC2 && text.size() >= 2) {
    const auto b1 = static_cast<unsigned char>(text[1]);
    return (b1 == 0x85 || b1 == 0xA0) ? 2 : 0;
  }
  if (text.size() < 3) return 0;
  const auto b1 = static_cast<unsigned char>(text[1]);
  const auto b2 = static_cast<unsigned char>(text[2]);
  if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;  // U+1680
  if (b0 == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
  if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
  if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
  return 0;
}

// Length of the Unicode white-space character at the end of text (0 when none).
std::size_t trailing_space_length(std::string_view text) {
  for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n) {
    const auto tail = text.substr(text.size() - n);
    if (leading_space_length(tail) == n) return n;
  }
  return 0;
}

std::string_view trim_space(std::string_view text) {
  while (auto n = leading_space_length(text)) text.remove_prefix(n);
  while (auto n = trailing_space_length(text)) text.remove_suffix(n);
  return text;
}

template <class J>
Result<std::string> dump_text(const J& value, int indent) {
  try {
    return value.dump(indent, ' ', false, nlohmann::detail::error_handler_t::strict);
  } catch (const std::exception& error) {
    return Err(error.what());
  }
}

}  // namespace

Result<std::string> to_json_text(const Json& value) { return dump_text(value, -1); }
Result<std::string> to_json_text(const OrderedJson& value) { return dump_text(value, -1); }
Result<std::string> to_pretty_json_text(const Json& value) { return dump_text(value, 2); }
Result<std::string> to_pretty_json_text(const OrderedJson& value) { return dump_text(value, 2); }

Result<Json> parse_json(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const std::exception& error) {
    return Err(error.what());
  }
}

Json finite_number(double value) {
  if (!std::isfinite(value)) return Json(nullptr);
  return Json(value);
}

std::string string_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return {};
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return {};
  return std::string(trim_space(found->template get_ref<const std::string&>()));
}

}  // namespace quorvex
