#include "agent/core/arguments/tool_input.h"

#include <utility>

namespace quorvex::tools {

records::ReadStatus read_text_or_empty(records::Deserializer& from, std::string& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = value.is_string() ? std::move(value.get_ref<std::string&>()) : std::string();
  return {};
}

}  // namespace quorvex::tools
