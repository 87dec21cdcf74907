#include "commands/command_registry.h"

#include <array>
#include <string_view>

#include "commands/cancel_tool_command.h"
#include "commands/model_list_command.h"
#include "commands/not_available.h"
#include "commands/sync/platform_commands.h"
#include "commands/sync/snippet_commands.h"

namespace quorvex::commands {
namespace {

struct BuiltCommand {
  std::string_view name;
  CommandHandler handler;
};

constexpr CommandHandler sync_command(SyncHandler handler) { return {CommandKind::Sync, handler, nullptr}; }
constexpr CommandHandler task_command(TaskHandler handler) { return {CommandKind::Task, nullptr, handler}; }
constexpr CommandHandler inline_command(SyncHandler handler) { return {CommandKind::Inline, handler, nullptr}; }

// The commands whose logic exists; each replaces the default of its name.
constexpr BuiltCommand kBuiltCommands[] = {
    {"vantor_desktop_platform", sync_command(&desktop_platform)},
    {"vantor_desktop_install_id", sync_command(&desktop_install_id)},
    {"vantor_stash_snippet", sync_command(&stash_snippet)},
    {"vantor_search_snippets", sync_command(&search_snippets)},
    {"vantor_read_snippet", sync_command(&read_snippet)},
    {"vantor_set_snippet_archived", sync_command(&set_snippet_archived)},
    {"vantor_update_snippet_text", sync_command(&update_snippet_text)},
    {"vantor_set_snippet_agent_visible", sync_command(&set_snippet_agent_visible)},
    {"vantor_host_chat_turn_cancel_tool", inline_command(&host_chat_turn_cancel_tool)},
    {"vantor_openai_compatible_models", task_command(&openai_compatible_models)},
};

constexpr CommandHandler default_handler(CommandKind kind) {
  if (kind == CommandKind::Task) return task_command(&not_available_task);
  return {kind, &not_available_sync, nullptr};
}

constexpr bool built_commands_match_table() {
  for (const BuiltCommand& built : kBuiltCommands) {
    const auto kind = find_command(built.name);
    if (!kind || *kind != built.handler.kind) return false;
    for (const BuiltCommand& other : kBuiltCommands) {
      if (&other != &built && other.name == built.name) return false;
    }
  }
  return true;
}
static_assert(built_commands_match_table(), "every built command must be a table command of the same kind, once");

constexpr std::array<CommandHandler, kCommandCount> resolve_handlers() {
  std::array<CommandHandler, kCommandCount> handlers{};
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    handlers[i] = default_handler(kCommandTable[i].kind);
    for (const BuiltCommand& built : kBuiltCommands) {
      if (built.name == kCommandTable[i].name) handlers[i] = built.handler;
    }
  }
  return handlers;
}

constexpr std::array<CommandHandler, kCommandCount> kHandlers = resolve_handlers();

}  // namespace

const CommandHandler& command_handler(std::size_t index) { return kHandlers[index]; }

}  // namespace quorvex::commands
