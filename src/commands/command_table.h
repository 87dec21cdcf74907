#pragma once
// The invoke table: the command list (command_list.h) sorted for lookup, and the rule that finds
// a name's entry.
//
// Every name is 15 to 44 bytes long. The table is kept sorted by (length,
// name) with the start of each length's run precomputed, so a lookup rejects
// a name outside that range at once and compares it byte for byte only with
// the names of its own length. Nothing is allocated.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "commands/command_definition.h"
#include "commands/command_list.h"

namespace quorvex::commands {

using CommandEntry = CommandDefinition;

inline constexpr std::size_t kCommandCount = std::size(command_list::kCommands);
inline constexpr std::size_t kMinCommandNameLength = 15;
inline constexpr std::size_t kMaxCommandNameLength = 44;

namespace detail {

constexpr bool entry_before(const CommandEntry& a, const CommandEntry& b) {
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

constexpr std::array<CommandEntry, kCommandCount> sorted_rows() {
  std::array<CommandEntry, kCommandCount> rows{};
  for (std::size_t i = 0; i < kCommandCount; ++i) rows[i] = command_list::kCommands[i];
  for (std::size_t i = 1; i < rows.size(); ++i) {  // insertion sort: compile time only
    for (std::size_t j = i; j > 0 && entry_before(rows[j], rows[j - 1]); --j) {
      CommandEntry moved = rows[j];
      rows[j] = rows[j - 1];
      rows[j - 1] = moved;
    }
  }
  return rows;
}

}  // namespace detail

// Every entry, sorted by (name length, name).
inline constexpr std::array<CommandEntry, kCommandCount> kCommandTable = detail::sorted_rows();

namespace detail {

// kLengthStart[n] is the index of the first entry whose name is at least n
// bytes long; the names of length n are [kLengthStart[n], kLengthStart[n + 1]).
constexpr std::array<std::uint8_t, kMaxCommandNameLength + 2> length_starts() {
  std::array<std::uint8_t, kMaxCommandNameLength + 2> starts{};
  std::size_t index = 0;
  for (std::size_t length = 0; length < starts.size(); ++length) {
    while (index < kCommandTable.size() && kCommandTable[index].name.size() < length) ++index;
    starts[length] = static_cast<std::uint8_t>(index);
  }
  return starts;
}

inline constexpr auto kLengthStart = length_starts();

constexpr bool table_is_well_formed() {
  for (std::size_t i = 0; i < kCommandTable.size(); ++i) {
    const auto size = kCommandTable[i].name.size();
    if (size < kMinCommandNameLength || size > kMaxCommandNameLength) return false;
    if (i > 0 && !entry_before(kCommandTable[i - 1], kCommandTable[i])) return false;  // unique
  }
  return true;
}
static_assert(table_is_well_formed(), "command names must be unique and 15 to 44 bytes long");

}  // namespace detail

// Position of the name in kCommandTable, or nullopt when it names no command.
constexpr std::optional<std::size_t> find_command_index(std::string_view name) {
  const std::size_t length = name.size();
  if (length < kMinCommandNameLength || length > kMaxCommandNameLength) return std::nullopt;
  for (std::size_t i = detail::kLengthStart[length]; i < detail::kLengthStart[length + 1]; ++i) {
    if (kCommandTable[i].name == name) return i;
  }
  return std::nullopt;
}

constexpr const CommandEntry* find_command_entry(std::string_view name) {
  const auto index = find_command_index(name);
  return index ? &kCommandTable[*index] : nullptr;
}

constexpr std::optional<CommandKind> find_command(std::string_view name) {
  const auto index = find_command_index(name);
  if (!index) return std::nullopt;
  return kCommandTable[*index].kind;
}

inline constexpr std::span<const CommandEntry, kCommandCount> command_table() { return kCommandTable; }

}  // namespace quorvex::commands
