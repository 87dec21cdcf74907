#include "commands/args.h"

namespace quorvex::commands {

Result<Json> take_arg(const shell::InvokeCall& call, std::string_view key) {
  const Json* args = std::get_if<Json>(&call.args);
  if (args == nullptr) {
    return Err("command " + call.command + " expected a value for key " + std::string(key) +
               " but the IPC call used a bytes payload");
  }
  if (args->is_object()) {
    auto found = args->find(key);
    if (found != args->end()) return *found;
  }
  return Err("command " + call.command + " missing required key " + std::string(key));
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
