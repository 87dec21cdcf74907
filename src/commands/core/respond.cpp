#include "commands/core/respond.h"

namespace quorvex::commands {

Result<std::string> command_result_text(bool value) { return std::string(value ? "true" : "false"); }

Result<std::string> command_result_text(const std::string& value) { return to_json_text(Json(value)); }

Result<std::string> command_result_text(const Json& value) { return to_json_text(value); }

Result<std::string> command_result_text(const OrderedJson& value) { return to_json_text(value); }

Result<std::string> command_result_text(const JsonText& value) { return value.text; }

void respond_command_result(shell::Responder& responder, Result<JsonText>&& outcome) {
  if (!outcome.ok()) {
    responder.reject_message(outcome.error());
    return;
  }
  responder.resolve_json_text(std::move(std::move(outcome).value().text));
}

void respond_command_result(shell::Responder& responder, const Status& outcome) {
  if (!outcome.ok()) {
    responder.reject_message(outcome.error());
    return;
  }
  responder.resolve_json_text("null");
}

}  // namespace quorvex::commands
