#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace quorvex::commands {
namespace {

TEST(CommandTable, EveryListedCommandMatchesWithItsKind) {
  for (const CommandDefinition& listed : listed_commands()) {
    SCOPED_TRACE(std::string(listed.name));
    const auto kind = find_command(listed.name);
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(*kind, listed.kind);
    // Names compare by content, not by the table's own storage.
    const std::string copy(listed.name);
    EXPECT_EQ(find_command(copy), listed.kind);
    const CommandEntry* entry = find_command_entry(copy);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->run_now, listed.run_now);
    EXPECT_EQ(entry->run_task, listed.run_task);
  }
}

TEST(CommandTable, HoldsTheWholeSurfaceWithItsCounts) {
  ASSERT_EQ(command_table().size(), 153u);
  std::set<std::string_view> names;
  int sync = 0, task = 0, inline_count = 0;
  for (const auto& entry : command_table()) {
    names.insert(entry.name);
    sync += entry.kind == CommandKind::Sync;
    task += entry.kind == CommandKind::Task;
    inline_count += entry.kind == CommandKind::Inline;
    // Each kind runs through its own runner, and only that one.
    EXPECT_EQ(entry.run_now != nullptr, entry.kind != CommandKind::Task) << entry.name;
    EXPECT_EQ(entry.run_task != nullptr, entry.kind == CommandKind::Task) << entry.name;
    EXPECT_NE(entry.args, nullptr) << entry.name;
    EXPECT_NE(entry.check_args, nullptr) << entry.name;
  }
  EXPECT_EQ(names.size(), command_table().size());
  EXPECT_EQ(sync, 61);
  // The folder dialogs are tasks: they await the dialog; so is the recording start, which opens
  // the microphone on the blocking pool, the workspace state, which may read the recent workspaces
  // and take the last one up, and the AI file policy's save, which first stops the commands the
  // policy's change leaves with too much.
  EXPECT_EQ(task, 91);
  EXPECT_EQ(inline_count, 1);
}

TEST(CommandTable, IsSortedByLengthThenName) {
  const auto table = command_table();
  for (std::size_t i = 1; i < table.size(); ++i) {
    const auto& a = table[i - 1];
    const auto& b = table[i];
    EXPECT_TRUE(a.name.size() < b.name.size() || (a.name.size() == b.name.size() && a.name < b.name))
        << a.name << " before " << b.name;
  }
  EXPECT_EQ(table.front().name.size(), kMinCommandNameLength);
  EXPECT_EQ(table.back().name.size(), kMaxCommandNameLength);
  for (const auto& entry : table) EXPECT_NE(entry.name.size(), 43u) << entry.name;
}

TEST(CommandTable, IndexPointsAtTheEntry) {
  for (std::size_t i = 0; i < command_table().size(); ++i) {
    EXPECT_EQ(find_command_index(command_table()[i].name), i);
  }
}

TEST(CommandTable, ShortestAndLongestNamesMatch) {
  EXPECT_EQ(find_command("vantor_list_dir"), CommandKind::Task);   // 15 bytes
  EXPECT_EQ(find_command("vantor_read_file"), CommandKind::Task);  // 16 bytes
  EXPECT_EQ(find_command("vantor_mark_workspace_mutation_rolled_back"), CommandKind::Task);
  EXPECT_EQ(find_command("vantor_host_chat_turn_cancel_tool"), CommandKind::Inline);
}

TEST(CommandTable, NearMissesDoNotMatch) {
  const std::string_view near_misses[] = {
      "Vantor_read_file",          // capital first letter
      "vantor_read_filE",          // capital last letter
      "vantor_read_file ",         // trailing blank
      " vantor_read_file",         // leading blank
      "vantor_read_fil",           // prefix of a name, 15 bytes
      "vantor_read_files_",        // longer than a name
      "vantor_list_di",            // 14 bytes
      "vantor_list_dirx",          // 16 bytes, no such name
      "vantor_mark_workspace_mutation_rolled_backs",   // 43 bytes
      "vantor_mark_workspace_mutation_rolled_back_x",  // 44 bytes, no such name
      "vantor_mark_workspace_mutation_rolled_back__x", // 45 bytes
      std::string_view("vantor_read_file\0", 17),      // embedded NUL
      "",
      "gateway_get_state\n",
      "vantor_desktop_platform\t",
  };
  for (std::string_view name : near_misses) {
    EXPECT_FALSE(find_command(name).has_value()) << "'" << name << "'";
    EXPECT_FALSE(find_command_index(name).has_value());
  }
}

TEST(CommandTable, NamesOutsideTheLengthRangeAreRejected) {
  const std::string long_name(kMaxCommandNameLength + 1, 'v');
  EXPECT_FALSE(find_command(long_name).has_value());
  EXPECT_FALSE(find_command(std::string(1000, 'a')).has_value());
  EXPECT_FALSE(find_command(std::string(kMinCommandNameLength - 1, 'v')).has_value());
}

}  // namespace
}  // namespace quorvex::commands
