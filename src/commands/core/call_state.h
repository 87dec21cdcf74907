#pragma once
// What a command takes from its call besides the arguments: the calling window and the managed
// state objects, each with the one rejection text every command answers when it is missing; and
// answering a call with the first such failure.

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "shell/app.h"
#include "shell/invoke_call.h"
#include "shell/state_registry.h"
#include "support/result.h"

namespace quorvex::commands {

// The call must come from an open window of the application:
// "command <name> must be called from an application window with a web view" otherwise.
Status take_calling_window(const shell::InvokeCall& call);

// "state not managed for key `<key>` (type <type>) of command `<command>`; register it before the
// command runs"
std::string state_not_managed(std::string_view key, std::string_view type_name, std::string_view command);

// A managed state object taken as the command's parameter `key`: a type start-up never
// registered rejects the call instead of stopping the application.
template <class T>
Result<std::shared_ptr<T>> take_state(const shell::InvokeCall& call, std::string_view key) {
  std::shared_ptr<T> object = call.app == nullptr ? nullptr : call.app->state().try_get<T>();
  if (!object) return Err(state_not_managed(key, shell::demangled_type_name(typeid(T)), call.command));
  return object;
}

// Answers the call with the error of `taken`; true when it did.
template <class T>
bool reject_on_error(shell::InvokeCall& call, const Result<T>& taken) {
  if (taken.ok()) return false;
  call.responder.reject_message(taken.error());
  return true;
}
inline bool reject_on_error(shell::InvokeCall& call, const Status& taken) {
  if (taken.ok()) return false;
  call.responder.reject_message(taken.error());
  return true;
}

}  // namespace quorvex::commands
