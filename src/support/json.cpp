#include "support/json.h"

#include <cmath>
#include <exception>
#include <optional>
#include <utility>

#include "support/json_read.h"
#include "support/json_writer.h"
#include "support/text.h"

namespace quorvex {
namespace {

// One writer for every JSON text the program produces, so numbers look the
// same whether they come from a record or from a value built key by key.
template <class J>
Result<std::string> write_text(const J& value, TextForm form) {
  JsonWriter writer(form);
  writer.json(value);
  return std::move(writer).finish();
}

// Whether a container opens in the text with `max_depth` or more containers open around it: a scan
// of its brackets outside strings, far cheaper than the parse. The parser counts the same containers
// up to the first fault of a text it refuses, so a text this finds shallow loses nothing to the bound.
bool nests_to(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (depth >= max_depth) return true;
      ++depth;
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

Result<std::string> to_json_text(const Json& value) { return write_text(value, TextForm::kCompact); }
Result<std::string> to_json_text(const OrderedJson& value) { return write_text(value, TextForm::kCompact); }
Result<std::string> to_pretty_json_text(const Json& value) { return write_text(value, TextForm::kPretty); }
Result<std::string> to_pretty_json_text(const OrderedJson& value) { return write_text(value, TextForm::kPretty); }

Result<Json> parse_json(std::string_view text) {
  if (std::optional<Json> read = read_json_value(text)) return std::move(*read);
  try {
    return Json::parse(text);
  } catch (const std::exception& error) {
    return Err(error.what());
  }
}

Result<BoundedJson> parse_json_within_depth(std::string_view text, int max_depth) {
  BoundedJson parsed;
  std::string member;  // the top-level member being read
  auto within = [&](int depth, Json::parse_event_t event, Json& value) {
    if (event == Json::parse_event_t::key && depth == 1) member = value.get<std::string>();
    const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (!opens || depth < max_depth) return true;
    if (parsed.too_deep.empty() || parsed.too_deep.back() != member) parsed.too_deep.push_back(member);
    return false;
  };
  // A text within the bound is read as any other, without the per-event check, which would keep
  // all of it anyway and costs as much as the parse itself.
  if (!nests_to(text, max_depth)) {
    auto value = parse_json(text);
    if (!value.ok()) return Err(value.error());
    parsed.value = std::move(value).value();
    return parsed;
  }
  try {
    parsed.value = Json::parse(text, within);
  } catch (const std::exception& error) {
    return Err(error.what());
  }
  return parsed;
}

Json finite_number(double value) {
  if (!std::isfinite(value)) return Json(nullptr);
  return Json(value);
}

const Json* find_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const Json* array_member(const Json& object, std::string_view key) {
  const Json* value = find_member(object, key);
  return value != nullptr && value->is_array() ? value : nullptr;
}

bool is_true_member(const Json& object, std::string_view key) {
  const Json* value = find_member(object, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::string string_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return {};
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return {};
  return std::string(trim_white_space(found->template get_ref<const std::string&>()));
}

}  // namespace quorvex
