#pragma once
// Taking one argument of a command call out of its JSON argument object.
//
// The error texts are the ones the page sees:
//   "command <name> missing required key <key>"
//   "command <name> expected a value for key <key> but the IPC call used a bytes payload"
//   "invalid args `<key>` for command `<name>`: <reader error>"
//
// Values are read by the record engine (records/codec.h): described records, texts, booleans,
// integers of a stated width, lists and any JSON value.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "records/record_json.h"
#include "shell/invoke_call.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::commands {

// The value under `key` in the call's argument object (a copy).
Result<Json> take_arg(const shell::InvokeCall& call, std::string_view key);

// The value under `key`, or none when the key is absent. A bytes payload still fails.
Result<std::optional<Json>> take_optional_arg(const shell::InvokeCall& call, std::string_view key);

// "invalid args `<key>` for command `<command>`: <reader error>"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reader_error);

// Takes the argument and reads it with `reader` (const Json& -> Result<T>);
// a reader error becomes the invalid-args text for this key and command.
template <class Reader>
auto read_arg(const shell::InvokeCall& call, std::string_view key, Reader&& reader)
    -> std::invoke_result_t<Reader, const Json&> {
  Result<Json> value = take_arg(call, key);
  if (!value.ok()) return Err(value.error());
  auto record = std::forward<Reader>(reader)(value.value());
  if (!record.ok()) return Err(invalid_args(key, call.command, record.error()));
  return record;
}

// A required argument read by the record engine as a `T`; null is read like any other value.
template <class T>
Result<T> read_arg(const shell::InvokeCall& call, std::string_view key) {
  return read_arg(call, key, [](const Json& value) { return records::read_from_value<T>(value); });
}

// An optional argument: absent or null gives none.
template <class T>
Result<std::optional<T>> read_optional_arg(const shell::InvokeCall& call, std::string_view key) {
  Result<std::optional<Json>> value = take_optional_arg(call, key);
  if (!value.ok()) return Err(value.error());
  if (!value->has_value()) return std::optional<T>();
  auto read = records::read_from_value<std::optional<T>>(**value);
  if (!read.ok()) return Err(invalid_args(key, call.command, read.error()));
  return std::move(read).value();
}

}  // namespace quorvex::commands
