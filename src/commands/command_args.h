#pragma once
// The arguments every command reads before anything else: per command its keys in reading order,
// each with the record or plain value it is read as and whether it may be left out.
//
// The table (command_args_table.cpp) holds one row per command of kCommandTable. Commands whose
// logic is not built read their arguments through it and only then answer "not available yet", so
// argument errors come back with their exact texts already.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "commands/args.h"
#include "commands/command_table.h"
#include "shell/invoke_call.h"
#include "support/result.h"

namespace quorvex::commands {

// Reads one argument of a call and keeps nothing: success or the argument's error text.
using ArgCheck = Status (*)(const shell::InvokeCall& call, std::string_view key);

struct ArgSpec {
  std::string_view key;
  std::string_view type;  // the record's name or the plain value's type ("string", "u32", "any" ...)
  bool optional = false;  // absent or null gives none
  ArgCheck check = nullptr;
};

template <class T>
Status check_required_arg(const shell::InvokeCall& call, std::string_view key) {
  auto value = read_arg<T>(call, key);
  if (!value.ok()) return Err(value.error());
  return {};
}

template <class T>
Status check_optional_arg(const shell::InvokeCall& call, std::string_view key) {
  auto value = read_optional_arg<T>(call, key);
  if (!value.ok()) return Err(value.error());
  return {};
}

template <class T>
constexpr ArgSpec required_arg(std::string_view key, std::string_view type) {
  return {key, type, false, &check_required_arg<T>};
}

template <class T>
constexpr ArgSpec optional_arg(std::string_view key, std::string_view type) {
  return {key, type, true, &check_optional_arg<T>};
}

inline constexpr std::size_t kMaxCommandArgs = 5;

struct CommandArgs {
  std::string_view command;
  std::array<ArgSpec, kMaxCommandArgs> specs{};
  std::size_t count = 0;

  constexpr CommandArgs() = default;
  constexpr CommandArgs(std::string_view name, std::initializer_list<ArgSpec> list) : command(name) {
    for (const ArgSpec& arg : list) specs[count++] = arg;
  }

  std::span<const ArgSpec> args() const { return {specs.data(), count}; }
};

// Every row of the table, in no particular order.
std::span<const CommandArgs> command_arg_rows();

// The arguments of kCommandTable[index].
const CommandArgs& command_args(std::size_t index);

// Reads the arguments of `specs` from the call in order; the first error wins.
Status read_args(const shell::InvokeCall& call, std::span<const ArgSpec> specs);

// Reads the arguments of the call's command (none for a name outside the table).
Status read_command_args(const shell::InvokeCall& call);

}  // namespace quorvex::commands
