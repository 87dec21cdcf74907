#pragma once
// Answering a command call with the command's outcome.
//
//   respond_command_result(call, Result<bool>(true));         -> true
//   respond_command_result(call, Result<std::string>("x"));   -> "x"
//   respond_command_result(call, Status());                   -> null
//   respond_command_result(call, Result<bool>(Err("bad")));   -> failure "bad"
//
// Records are written with their fields in declaration order: give them a
// `to_json(OrderedJson&, const Record&)` beside the record (OrderedJson keeps
// insertion order); ad hoc objects are `Json` (keys in byte order). When the
// value cannot be written (text that is not UTF-8, ...) the call fails with
// the writer's message instead. The call's responder is answered exactly once.

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "shell/invoke_call.h"
#include "shell/responder.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::commands {

// The JSON text of a command's result value.
Result<std::string> command_result_text(bool value);
Result<std::string> command_result_text(const std::string& value);
Result<std::string> command_result_text(const Json& value);
Result<std::string> command_result_text(const OrderedJson& value);

// Records and other values nlohmann can write (vectors, optionals, ...).
template <class T>
Result<std::string> command_result_text(const T& value) {
  try {
    return to_json_text(OrderedJson(value));
  } catch (const std::exception& error) {
    return Err(error.what());
  }
}

// "T or null" results.
template <class T>
Result<std::string> command_result_text(const std::optional<T>& value) {
  if (!value) return std::string("null");
  return command_result_text(*value);
}

template <class T>
void respond_command_result(shell::Responder& responder, const Result<T>& outcome) {
  if (!outcome.ok()) {
    responder.reject_message(outcome.error());
    return;
  }
  Result<std::string> text = command_result_text(outcome.value());
  if (!text.ok()) {
    responder.reject_message(text.error());
    return;
  }
  responder.resolve_json_text(std::move(text).value());
}

// A command whose logic returns nothing: null, or its error.
void respond_command_result(shell::Responder& responder, const Status& outcome);

template <class T>
void respond_command_result(shell::InvokeCall& call, const Result<T>& outcome) {
  respond_command_result(call.responder, outcome);
}

inline void respond_command_result(shell::InvokeCall& call, const Status& outcome) {
  respond_command_result(call.responder, outcome);
}

}  // namespace quorvex::commands
