#include "records/member_readers.h"

#include "support/text.h"

namespace quorvex::records {

namespace {

const std::string* string_value(const Json& object, std::string_view key) {
  const Json* value = find_member(object, key);
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

}  // namespace

std::string exact_string_member(const Json& object, std::string_view key) {
  const std::string* text = string_value(object, key);
  return text != nullptr ? *text : std::string();
}

std::optional<std::string> trimmed_string_member(const Json& object, std::string_view key) {
  const std::string* text = string_value(object, key);
  if (text == nullptr) return std::nullopt;
  return trimmed(*text);
}

std::optional<std::string> non_blank_string_member(const Json& object, std::string_view key) {
  std::optional<std::string> text = trimmed_string_member(object, key);
  if (!text || text->empty()) return std::nullopt;
  return text;
}

bool string_member_equals(const Json& object, std::string_view key, std::string_view expected) {
  const std::string* text = string_value(object, key);
  return text != nullptr && *text == expected;
}

bool is_non_empty_array_member(const Json& object, std::string_view key) {
  const Json* list = array_member(object, key);
  return list != nullptr && !list->empty();
}

}  // namespace quorvex::records
