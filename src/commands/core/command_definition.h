#pragma once
// One command as the command list defines it: its name, its kind, its request and its handler,
// made into the type-erased entry the invoke handler runs.
//
//   {"vantor_chat_lane_bind", sync_command<Arg<"request", records::BindChatRequest>, &chat_lane_bind>}
//
// The entry reads the request from the call's arguments (commands/core/command_request.h), answers a
// read error with its text, and hands the request to the handler; a command without a handler
// (kNotBuilt) answers "Command <name> is not available yet." once its arguments were read. A
// command that must be called from an open window says so with Caller::Window (checked after the
// arguments) or Caller::WindowBeforeArgs.
//
// Handlers: `void (shell::InvokeCall&, const Input&)` for synchronous and inline commands,
// `runtime::Task<void> (shell::InvokeCall, Input)` for asynchronous ones, where Input is the
// request (or the value of its single Arg); a command with NoArgs takes the call alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/core/call_state.h"
#include "commands/core/command_request.h"
#include "records/json_schema.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

enum class CommandKind : std::uint8_t {
  Sync,    // runs on the calling thread and answers before the handler returns
  Task,    // moved into a task on the runtime, which answers it
  Inline,  // handled by the invoke handler itself (cancelling a tool call)
};

// Who may call a command.
enum class Caller : std::uint8_t {
  Any,               // no window needed
  Window,            // an open window of the application, checked once the arguments are read
  WindowBeforeArgs,  // an open window, checked before the arguments are read
};

// Reads its arguments, runs and answers the call before returning (Sync and Inline).
using SyncRunner = void (*)(shell::InvokeCall& call);
// Owns the call for the task's life; reads its arguments, runs and answers it (Task).
using TaskRunner = runtime::Task<void> (*)(shell::InvokeCall call);
// The arguments a command reads, in order.
using ArgInfoList = std::vector<ArgInfo> (*)();
// Reads a call's arguments as the command would and keeps nothing: success or the error text.
using ArgCheck = Status (*)(const shell::InvokeCall& call);

// What a command answers, for the page's generated types: the schema of its value (and whether it may be null
// instead), or no schema where its answer is not described.
struct AnswerInfo {
  Json (*schema)() = nullptr;
  bool or_null = false;
};

namespace detail {

inline Json null_schema() { return Json{{"type", "null"}}; }

template <class T>
struct AnswerOf {
  static constexpr AnswerInfo info{&records::ValueSchema<T>::schema, false};
};
template <class T>
struct AnswerOf<std::optional<T>> {
  static constexpr AnswerInfo info{&records::ValueSchema<T>::schema, true};
};
template <>
struct AnswerOf<void> {
  static constexpr AnswerInfo info{&null_schema, false};
};

}  // namespace detail

// The answer a list row names: answers<T> (a T), answers<std::optional<T>> (a T or null), answers<void> (null).
template <class T>
inline constexpr AnswerInfo answers = detail::AnswerOf<T>::info;

struct CommandDefinition {
  std::string_view name;
  CommandKind kind = CommandKind::Sync;
  SyncRunner run_now = nullptr;   // Sync and Inline
  TaskRunner run_task = nullptr;  // Task
  ArgInfoList args = nullptr;
  ArgCheck check_args = nullptr;
  bool built = false;  // false: answers "not available yet" once its arguments are read
  AnswerInfo answer;   // what it answers, where the list row says
};

// The handler of a command whose logic is not built yet.
inline constexpr std::nullptr_t kNotBuilt = nullptr;

// "Command <name> is not available yet."
std::string not_available_message(std::string_view command);

namespace detail {

template <auto Handler>
inline constexpr bool kIsBuilt = !std::is_null_pointer_v<decltype(Handler)>;

// The request, or the call answered with the first failure: the window (when it comes first),
// the arguments, then the window.
template <class R, Caller From>
std::optional<HandlerInputOf<R>> take_request(shell::InvokeCall& call) {
  if constexpr (From == Caller::WindowBeforeArgs) {
    if (reject_on_error(call, take_calling_window(call))) return std::nullopt;
  }
  auto request = read_request<R>(call);
  if (reject_on_error(call, request)) return std::nullopt;
  if constexpr (From == Caller::Window) {
    if (reject_on_error(call, take_calling_window(call))) return std::nullopt;
  }
  return std::move(request).value();
}

template <class R>
Status check_request(const shell::InvokeCall& call) {
  auto request = read_request<R>(call);
  if (!request.ok()) return Err(request.error());
  return {};
}

template <class R, auto Handler, Caller From>
void run_now(shell::InvokeCall& call) {
  auto request = take_request<R, From>(call);
  if (!request) return;
  if constexpr (!kIsBuilt<Handler>) {
    call.responder.reject_message(not_available_message(call.command));
  } else if constexpr (std::is_same_v<R, NoArgs>) {
    Handler(call);
  } else {
    Handler(call, *request);
  }
}

template <class R, auto Handler, Caller From>
runtime::Task<void> run_task(shell::InvokeCall call) {
  auto request = take_request<R, From>(call);
  if (!request) co_return;
  if constexpr (!kIsBuilt<Handler>) {
    call.responder.reject_message(not_available_message(call.command));
  } else if constexpr (std::is_same_v<R, NoArgs>) {
    co_await Handler(std::move(call));
  } else {
    HandlerInputOf<R> input = std::move(*request);
    co_await Handler(std::move(call), std::move(input));
  }
}

}  // namespace detail

// The entry of a synchronous command with request R.
template <class R, auto Handler, Caller From = Caller::Any>
inline constexpr CommandDefinition sync_command{{},
                                                CommandKind::Sync,
                                                &detail::run_now<R, Handler, From>,
                                                nullptr,
                                                &request_arg_infos<R>,
                                                &detail::check_request<R>,
                                                detail::kIsBuilt<Handler>};

// The entry of an asynchronous command with request R.
template <class R, auto Handler, Caller From = Caller::Any>
inline constexpr CommandDefinition task_command{{},
                                                CommandKind::Task,
                                                nullptr,
                                                &detail::run_task<R, Handler, From>,
                                                &request_arg_infos<R>,
                                                &detail::check_request<R>,
                                                detail::kIsBuilt<Handler>};

// The entry of the command the invoke handler runs itself.
template <class R, auto Handler>
inline constexpr CommandDefinition inline_command{{},
                                                  CommandKind::Inline,
                                                  &detail::run_now<R, Handler, Caller::Any>,
                                                  nullptr,
                                                  &request_arg_infos<R>,
                                                  &detail::check_request<R>,
                                                  detail::kIsBuilt<Handler>};

// A list row: the name and the entry made by one of the three above, and what it answers where that is described.
constexpr CommandDefinition command(std::string_view name, CommandDefinition entry, AnswerInfo answer = {}) {
  entry.name = name;
  entry.answer = answer;
  return entry;
}

}  // namespace quorvex::commands
