#include "plugins/plugin_command.h"

namespace quorvex::plugins {

const Json& call_args(const shell::InvokeCall& call) {
  static const Json kEmpty = Json::object();
  if (const Json* json = std::get_if<Json>(&call.args)) return *json;
  return kEmpty;
}

void resolve_json(shell::InvokeCall& call, const Json& value) {
  auto text = to_json_text(value);
  if (!text) {
    call.responder.reject_message(text.error());
    return;
  }
  call.responder.resolve_json_text(std::move(text).value());
}

void resolve_json(shell::InvokeCall& call, const OrderedJson& value) {
  auto text = to_json_text(value);
  if (!text) {
    call.responder.reject_message(text.error());
    return;
  }
  call.responder.resolve_json_text(std::move(text).value());
}

void reject(shell::InvokeCall& call, std::string_view message) { call.responder.reject_message(message); }

void reject_unknown_command(shell::InvokeCall& call, std::string_view plugin, std::string_view command) {
  std::string message = "Command plugin:";
  message.append(plugin).append("|").append(command).append(" not found");
  call.responder.reject_message(message);
}

std::optional<std::string> required_string(shell::InvokeCall& call, std::string_view key) {
  const Json& args = call_args(call);
  auto it = args.is_object() ? args.find(key) : args.end();
  if (!args.is_object() || it == args.end() || it->is_null()) {
    reject(call, "missing required key " + std::string(key));
    return std::nullopt;
  }
  if (!it->is_string()) {
    reject(call, "invalid type for key " + std::string(key));
    return std::nullopt;
  }
  return it->get<std::string>();
}

std::optional<std::uint64_t> required_rid(shell::InvokeCall& call) {
  const Json& args = call_args(call);
  auto it = args.is_object() ? args.find("rid") : args.end();
  if (!args.is_object() || it == args.end() || it->is_null()) {
    reject(call, "missing required key rid");
    return std::nullopt;
  }
  if (!it->is_number_integer() || (!it->is_number_unsigned() && it->get<std::int64_t>() < 0)) {
    reject(call, "invalid type for key rid");
    return std::nullopt;
  }
  return it->get<std::uint64_t>();
}

}  // namespace quorvex::plugins
