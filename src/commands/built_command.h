// A command whose logic exists, and the handler that replaces the default
// ("Command <name> is not available yet.") of its name in the command table.
// Each area of the app lists its commands in a header under commands/built/;
// the registry gathers the lists and checks them against the table at compile time.
#pragma once

#include <string_view>

#include "commands/command_registry.h"

namespace quorvex::commands {

struct BuiltCommand {
  std::string_view name;
  CommandHandler handler;
};

constexpr CommandHandler sync_command(SyncHandler handler) { return {CommandKind::Sync, handler, nullptr}; }
constexpr CommandHandler task_command(TaskHandler handler) { return {CommandKind::Task, nullptr, handler}; }
constexpr CommandHandler inline_command(SyncHandler handler) { return {CommandKind::Inline, handler, nullptr}; }

}  // namespace quorvex::commands
