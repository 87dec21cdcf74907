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
//
// An outcome handed over as a temporary (`respond_command_result(call, co_await
// job)`) is let go of as soon as its text is written, before the answer
// travels. A large answer is best written where it is read, as JsonText (on the
// blocking pool, item by item): its text then moves to the responder uncopied.

#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "shell/invoke_call.h"
#include "shell/responder.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::commands {

// A result value already written as JSON text; answered as it stands.
struct JsonText {
  std::string text;
};

// The JSON text of a command's result value.
Result<std::string> command_result_text(bool value);
Result<std::string> command_result_text(const JsonText& value);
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

// A temporary outcome: its value is written, then let go of before the answer travels.
template <class T>
  requires(!std::is_void_v<T>)
void respond_command_result(shell::Responder& responder, Result<T>&& outcome) {
  if (!outcome.ok()) {
    responder.reject_message(outcome.error());
    return;
  }
  Result<std::string> text = [&outcome] {
    T value = std::move(outcome).value();
    return command_result_text(value);
  }();
  if (!text.ok()) {
    responder.reject_message(text.error());
    return;
  }
  responder.resolve_json_text(std::move(text).value());
}

// Text already written moves to the responder as it is.
void respond_command_result(shell::Responder& responder, Result<JsonText>&& outcome);

// A command whose logic returns nothing: null, or its error.
void respond_command_result(shell::Responder& responder, const Status& outcome);

template <class T>
void respond_command_result(shell::InvokeCall& call, const Result<T>& outcome) {
  respond_command_result(call.responder, outcome);
}

template <class T>
  requires(!std::is_void_v<T>)
void respond_command_result(shell::InvokeCall& call, Result<T>&& outcome) {
  respond_command_result(call.responder, std::move(outcome));
}

inline void respond_command_result(shell::InvokeCall& call, const Status& outcome) {
  respond_command_result(call.responder, outcome);
}

}  // namespace quorvex::commands
