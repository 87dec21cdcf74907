#include "commands/command_table.h"

#include <array>
#include <cstdint>
#include <iterator>

#include "commands/command_list.h"

namespace quorvex::commands {
namespace {

constexpr std::size_t kCommandCount = std::size(command_list::kCommands);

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

// Every entry, sorted by (name length, name).
constexpr std::array<CommandEntry, kCommandCount> kCommandTable = sorted_rows();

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

constexpr auto kLengthStart = length_starts();

constexpr bool table_is_well_formed() {
  for (std::size_t i = 0; i < kCommandTable.size(); ++i) {
    const auto size = kCommandTable[i].name.size();
    if (size < kMinCommandNameLength || size > kMaxCommandNameLength) return false;
    if (i > 0 && !entry_before(kCommandTable[i - 1], kCommandTable[i])) return false;  // unique
  }
  return true;
}
static_assert(table_is_well_formed(), "command names must be unique and 15 to 44 bytes long");

}  // namespace

std::optional<std::size_t> find_command_index(std::string_view name) {
  const std::size_t length = name.size();
  if (length < kMinCommandNameLength || length > kMaxCommandNameLength) return std::nullopt;
  for (std::size_t i = kLengthStart[length]; i < kLengthStart[length + 1]; ++i) {
    if (kCommandTable[i].name == name) return i;
  }
  return std::nullopt;
}

const CommandEntry* find_command_entry(std::string_view name) {
  const auto index = find_command_index(name);
  return index ? &kCommandTable[*index] : nullptr;
}

std::optional<CommandKind> find_command(std::string_view name) {
  const auto index = find_command_index(name);
  if (!index) return std::nullopt;
  return kCommandTable[*index].kind;
}

std::span<const CommandEntry> command_table() { return kCommandTable; }

std::span<const CommandDefinition> listed_commands() { return command_list::kCommands; }

}  // namespace quorvex::commands
