#include "agent/core/arguments/tool_input.h"

#include <utility>

#include "support/text.h"

namespace quorvex::tools {

records::ReadStatus read_text_or_empty(records::Deserializer& from, std::string& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = value.is_string() ? std::move(value.get_ref<std::string&>()) : std::string();
  return {};
}

records::ReadStatus read_text_or_none(records::Deserializer& from, std::optional<std::string>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = value.is_string() ? std::optional<std::string>(std::move(value.get_ref<std::string&>())) : std::nullopt;
  return {};
}

records::ReadStatus read_trimmed_text_or_empty(records::Deserializer& from, std::string& out) {
  if (records::ReadStatus status = read_text_or_empty(from, out); !status.ok()) return status;
  out = std::string(trim_white_space(out));
  return {};
}

records::ReadStatus read_flag_or_false(records::Deserializer& from, bool& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = value.is_boolean() && value.get<bool>();
  return {};
}

records::ReadStatus read_object_or_none(records::Deserializer& from, std::optional<std::map<std::string, Json>>& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = std::nullopt;
  if (value.is_object()) out = value.get<std::map<std::string, Json>>();
  return {};
}

}  // namespace quorvex::tools
