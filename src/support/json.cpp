#include "support/json.h"

#include <cmath>
#include <exception>

#include "support/text.h"

namespace quorvex {
namespace {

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
  return std::string(trim_white_space(found->template get_ref<const std::string&>()));
}

}  // namespace quorvex
