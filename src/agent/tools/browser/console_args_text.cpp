#include "agent/tools/browser/console_args_text.h"

#include "support/text.h"

namespace quorvex::tools {
namespace {

// Compact JSON; strings that are not UTF-8 are written with U+FFFD in their place.
std::string compact_json(const Json& value) {
  Result<std::string> text = to_json_text(value);
  return text.ok() ? std::move(*text) : value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string console_arg_text(const Json& arg) {
  if (!arg.is_object()) return compact_json(arg);
  auto description = arg.find("description");
  if (description != arg.end() && description->is_string()) return description->get<std::string>();
  auto value = arg.find("value");
  if (value != arg.end()) return value->is_string() ? value->get<std::string>() : compact_json(*value);
  return compact_json(arg);
}

}  // namespace

std::string join_console_args(const std::vector<Json>& args) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    line += console_arg_text(args[i]);
  }
  return trimmed(line);
}

}  // namespace quorvex::tools
