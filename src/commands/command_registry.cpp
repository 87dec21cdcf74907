#include "commands/command_registry.h"

#include <array>
#include <span>
#include <string_view>

#include "commands/built/brain_commands.h"
#include "commands/built/desk_commands.h"
#include "commands/built/file_commands.h"
#include "commands/built/lane_commands.h"
#include "commands/built/split_commands.h"
#include "commands/built/system_commands.h"
#include "commands/built/tool_commands.h"
#include "commands/built/window_commands.h"
#include "commands/built/workspace_commands.h"
#include "commands/built_command.h"
#include "commands/cancel_tool_command.h"
#include "commands/model_list_command.h"
#include "commands/not_available.h"
#include "commands/sync/platform_commands.h"
#include "commands/sync/snippet_commands.h"

namespace quorvex::commands {
namespace {

// The commands of the core itself; the areas list theirs under commands/built/.
constexpr BuiltCommand kCoreCommands[] = {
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

constexpr std::span<const BuiltCommand> kBuiltGroups[] = {
    kCoreCommands, kLaneCommands, kBrainCommands, kWorkspaceCommands, kFileCommands, kSystemCommands,
    kDeskCommands, kSplitCommands, kWindowCommands, kToolCommands,
};

constexpr CommandHandler default_handler(CommandKind kind) {
  if (kind == CommandKind::Task) return task_command(&not_available_task);
  return {kind, &not_available_sync, nullptr};
}

constexpr std::size_t count_named(std::string_view name) {
  std::size_t count = 0;
  for (auto group : kBuiltGroups) {
    for (const BuiltCommand& built : group) count += built.name == name ? 1 : 0;
  }
  return count;
}

constexpr bool built_commands_match_table() {
  for (auto group : kBuiltGroups) {
    for (const BuiltCommand& built : group) {
      const auto kind = find_command(built.name);
      if (!kind || *kind != built.handler.kind || count_named(built.name) != 1) return false;
    }
  }
  return true;
}
static_assert(built_commands_match_table(), "every built command must be a table command of the same kind, once");

constexpr std::array<CommandHandler, kCommandCount> resolve_handlers() {
  std::array<CommandHandler, kCommandCount> handlers{};
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    handlers[i] = default_handler(kCommandTable[i].kind);
    for (auto group : kBuiltGroups) {
      for (const BuiltCommand& built : group) {
        if (built.name == kCommandTable[i].name) handlers[i] = built.handler;
      }
    }
  }
  return handlers;
}

constexpr std::array<CommandHandler, kCommandCount> kHandlers = resolve_handlers();

}  // namespace

const CommandHandler& command_handler(std::size_t index) { return kHandlers[index]; }

}  // namespace quorvex::commands
