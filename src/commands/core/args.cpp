#include "commands/core/args.h"

namespace quorvex::commands {
namespace {

std::string bytes_payload_error(const shell::InvokeCall& call, std::string_view key) {
  return "command " + call.command + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

}  // namespace

Result<Json> take_arg(const shell::InvokeCall& call, std::string_view key) {
  auto value = take_optional_arg(call, key);
  if (!value.ok()) return Err(value.error());
  if (!value->has_value()) return Err("command " + call.command + " missing required key " + std::string(key));
  return std::move(**value);
}

Result<std::optional<Json>> take_optional_arg(const shell::InvokeCall& call, std::string_view key) {
  const Json* args = std::get_if<Json>(&call.args);
  if (args == nullptr) return Err(bytes_payload_error(call, key));
  if (args->is_object()) {
    auto found = args->find(key);
    if (found != args->end()) return std::optional<Json>(*found);
  }
  return std::optional<Json>();
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reader_error) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reader_error;
  return text;
}

}  // namespace quorvex::commands
