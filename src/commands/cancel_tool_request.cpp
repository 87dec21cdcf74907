#include "commands/cancel_tool_request.h"

#include <array>
#include <optional>
#include <string_view>

#include "commands/reader_errors.h"

namespace quorvex::commands {
namespace {

constexpr std::string_view kRecord = "HostChatTurnCancelToolRequest";
constexpr std::array<std::string_view, 2> kKeys = {"threadId", "callId"};

Result<std::string> read_string_field(const Json& value) {
  if (!value.is_string()) return Err(invalid_type_error(value, kExpectedString));
  return value.get<std::string>();
}

Result<HostChatTurnCancelToolRequest> from_object(const Json& object) {
  std::array<std::optional<std::string>, kKeys.size()> fields;
  // Keys in the order the object holds them; the first failing field wins.
  for (const auto& [key, value] : object.items()) {
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      if (key != kKeys[i]) continue;
      auto text = read_string_field(value);
      if (!text.ok()) return Err(text.error());
      fields[i] = std::move(text).value();
    }
  }
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (!fields[i]) return Err(missing_field_error(kKeys[i]));
  }
  return HostChatTurnCancelToolRequest{std::move(*fields[0]), std::move(*fields[1])};
}

Result<HostChatTurnCancelToolRequest> from_array(const Json& array) {
  std::array<std::string, kKeys.size()> fields;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (i >= array.size()) return Err(invalid_length_error(i, expected_struct_length(kRecord, kKeys.size())));
    auto text = read_string_field(array[i]);
    if (!text.ok()) return Err(text.error());
    fields[i] = std::move(text).value();
  }
  if (array.size() > kKeys.size()) return Err(invalid_length_error(array.size(), kExpectedFewerElements));
  return HostChatTurnCancelToolRequest{std::move(fields[0]), std::move(fields[1])};
}

}  // namespace

Result<HostChatTurnCancelToolRequest> read_host_chat_turn_cancel_tool_request(const Json& value) {
  if (value.is_object()) return from_object(value);
  if (value.is_array()) return from_array(value);
  return Err(invalid_type_error(value, expected_struct(kRecord)));
}

}  // namespace quorvex::commands
