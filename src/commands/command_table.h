#pragma once
// The invoke table: the command list (command_list.h) sorted for lookup, and the rule that finds
// a name's entry. The table is made in one place (command_table.cpp), so only that file pays for
// instantiating every command's entry.
//
// Every name is 15 to 44 bytes long. The table is kept sorted by (length,
// name) with the start of each length's run precomputed, so a lookup rejects
// a name outside that range at once and compares it byte for byte only with
// the names of its own length. Nothing is allocated.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "commands/core/command_definition.h"

namespace quorvex::commands {

using CommandEntry = CommandDefinition;

inline constexpr std::size_t kMinCommandNameLength = 15;
inline constexpr std::size_t kMaxCommandNameLength = 44;

// Every entry, sorted by (name length, name).
std::span<const CommandEntry> command_table();
// Every entry in the command list's own order.
std::span<const CommandDefinition> listed_commands();

// Position of the name in command_table(), or nullopt when it names no command.
std::optional<std::size_t> find_command_index(std::string_view name);
const CommandEntry* find_command_entry(std::string_view name);
std::optional<CommandKind> find_command(std::string_view name);

}  // namespace quorvex::commands
