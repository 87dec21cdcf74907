#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace quorvex::commands {
namespace {

struct ExpectedCommand {
  std::string_view name;
  CommandKind kind;
};

// The command surface as the page knows it, alphabetically; kept apart from
// the table under test so a lost, renamed or re-kinded entry shows.
constexpr ExpectedCommand kExpected[] = {
    {"gateway_get_session_credentials", CommandKind::Sync},
    {"gateway_get_state", CommandKind::Sync},
    {"gateway_list_projects", CommandKind::Sync},
    {"gateway_send_presence", CommandKind::Sync},
    {"gateway_set_enabled", CommandKind::Sync},
    {"gateway_set_session_credentials", CommandKind::Sync},
    {"vantor_await_terminal_boundary", CommandKind::Task},
    {"vantor_await_terminal_completion", CommandKind::Task},
    {"vantor_build_file_tree", CommandKind::Task},
    {"vantor_chat_lane_adopt_folder", CommandKind::Sync},
    {"vantor_chat_lane_attach", CommandKind::Sync},
    {"vantor_chat_lane_bind", CommandKind::Sync},
    {"vantor_chat_lane_binding", CommandKind::Sync},
    {"vantor_chat_lane_detach", CommandKind::Sync},
    {"vantor_chat_lane_generating", CommandKind::Sync},
    {"vantor_chat_lane_is_generating", CommandKind::Sync},
    {"vantor_chat_lane_promote", CommandKind::Sync},
    {"vantor_chat_lane_seat_side", CommandKind::Sync},
    {"vantor_chat_lane_set_desk", CommandKind::Sync},
    {"vantor_chat_lane_snapshot", CommandKind::Sync},
    {"vantor_chat_lane_unseat_side", CommandKind::Sync},
    {"vantor_clipboard_fs_paths", CommandKind::Sync},
    {"vantor_column_add", CommandKind::Sync},
    {"vantor_column_focus", CommandKind::Sync},
    {"vantor_column_rotate", CommandKind::Sync},
    {"vantor_column_unseat", CommandKind::Sync},
    {"vantor_command_exists", CommandKind::Task},
    {"vantor_create_folder", CommandKind::Task},
    {"vantor_create_workspace", CommandKind::Task},
    {"vantor_delete_file", CommandKind::Task},
    {"vantor_desk_new_chat", CommandKind::Sync},
    {"vantor_desk_open_folder", CommandKind::Task},
    {"vantor_desktop_brain_archive_roduzazed_units", CommandKind::Task},
    {"vantor_desktop_brain_archive_thread", CommandKind::Task},
    {"vantor_desktop_brain_create_thread", CommandKind::Task},
    {"vantor_desktop_brain_delete_threads", CommandKind::Task},
    {"vantor_desktop_brain_load_feed", CommandKind::Task},
    {"vantor_desktop_brain_load_index", CommandKind::Task},
    {"vantor_desktop_brain_load_thread", CommandKind::Task},
    {"vantor_desktop_brain_save_thread_map", CommandKind::Task},
    {"vantor_desktop_brain_save_workspace_meta", CommandKind::Task},
    {"vantor_desktop_brain_tombstone_whiteboard", CommandKind::Task},
    {"vantor_desktop_brain_truncate_after", CommandKind::Task},
    {"vantor_desktop_brain_truncate_thread", CommandKind::Task},
    {"vantor_desktop_brain_unarchive_thread", CommandKind::Task},
    {"vantor_desktop_brain_update_thread_meta", CommandKind::Task},
    {"vantor_desktop_install_id", CommandKind::Sync},
    {"vantor_desktop_platform", CommandKind::Sync},
    {"vantor_detect_preferred_editor", CommandKind::Sync},
    {"vantor_execute_command", CommandKind::Task},
    {"vantor_fetch_workspace_blocks_by_ids", CommandKind::Task},
    {"vantor_fetch_workspace_blocks_by_paths", CommandKind::Task},
    {"vantor_get_latest_workspace_mutation", CommandKind::Task},
    {"vantor_get_workspace_state", CommandKind::Sync},
    {"vantor_host_chat_turn_cancel_tool", CommandKind::Inline},
    {"vantor_host_chat_turn_start", CommandKind::Task},
    {"vantor_host_chat_turn_stop", CommandKind::Sync},
    {"vantor_host_provider_set", CommandKind::Sync},
    {"vantor_host_turn_ready", CommandKind::Sync},
    {"vantor_host_turn_reply", CommandKind::Sync},
    {"vantor_house_tool_seating_set", CommandKind::Sync},
    {"vantor_index_workspace_blocks", CommandKind::Task},
    {"vantor_lane_file_tree", CommandKind::Task},
    {"vantor_largest_code_files", CommandKind::Task},
    {"vantor_likely_relevant_files", CommandKind::Task},
    {"vantor_list_dir", CommandKind::Task},
    {"vantor_list_recent_workspaces", CommandKind::Task},
    {"vantor_list_terminal_sessions", CommandKind::Task},
    {"vantor_load_workspace_file_mise", CommandKind::Task},
    {"vantor_mark_workspace_mutation_rolled_back", CommandKind::Task},
    {"vantor_mcp_disconnect", CommandKind::Task},
    {"vantor_mcp_setup_clear_secrets", CommandKind::Task},
    {"vantor_mcp_setup_has_secret", CommandKind::Task},
    {"vantor_mcp_setup_job_snapshot", CommandKind::Task},
    {"vantor_mcp_setup_run", CommandKind::Task},
    {"vantor_mcp_setup_start", CommandKind::Task},
    {"vantor_mcp_setup_store_secret", CommandKind::Task},
    {"vantor_mint_lane_workspace_map", CommandKind::Task},
    {"vantor_move_path", CommandKind::Task},
    {"vantor_native_audio_abort_recording", CommandKind::Sync},
    {"vantor_native_audio_claim_chunk", CommandKind::Sync},
    {"vantor_native_audio_start_recording", CommandKind::Sync},
    {"vantor_native_audio_stop_recording", CommandKind::Task},
    {"vantor_open_external_url", CommandKind::Sync},
    {"vantor_open_folder", CommandKind::Sync},
    {"vantor_open_microphone_settings", CommandKind::Sync},
    {"vantor_open_path_in_editor", CommandKind::Sync},
    {"vantor_open_path_in_terminal", CommandKind::Sync},
    {"vantor_open_path_with_system", CommandKind::Sync},
    {"vantor_openai_compatible_models", CommandKind::Task},
    {"vantor_peer_publish_event", CommandKind::Sync},
    {"vantor_pick_folder_path", CommandKind::Sync},
    {"vantor_pick_workspace_folder", CommandKind::Sync},
    {"vantor_pump_cli_wrapper", CommandKind::Task},
    {"vantor_ranked_files", CommandKind::Task},
    {"vantor_read_cli_wrapper", CommandKind::Task},
    {"vantor_read_file", CommandKind::Task},
    {"vantor_read_files", CommandKind::Task},
    {"vantor_read_snippet", CommandKind::Sync},
    {"vantor_read_terminal_session", CommandKind::Task},
    {"vantor_record_workspace_mutation", CommandKind::Task},
    {"vantor_remember_workspace", CommandKind::Task},
    {"vantor_reset_workspace_brain_cache", CommandKind::Task},
    {"vantor_reveal_chat_folder", CommandKind::Sync},
    {"vantor_reveal_desk_folder", CommandKind::Sync},
    {"vantor_reveal_in_file_manager", CommandKind::Sync},
    {"vantor_review_workspace_diffs", CommandKind::Task},
    {"vantor_roduzazed_cancel", CommandKind::Task},
    {"vantor_roduzazed_cancel_job", CommandKind::Task},
    {"vantor_roduzazed_coding_ready", CommandKind::Sync},
    {"vantor_roduzazed_coding_reply", CommandKind::Sync},
    {"vantor_roduzazed_job_wakes", CommandKind::Sync},
    {"vantor_roduzazed_lite_interject", CommandKind::Task},
    {"vantor_roduzazed_lite_set_briefing", CommandKind::Sync},
    {"vantor_roduzazed_lite_start", CommandKind::Task},
    {"vantor_roduzazed_pause_job", CommandKind::Task},
    {"vantor_roduzazed_resume_job", CommandKind::Task},
    {"vantor_roduzazed_seal_exists", CommandKind::Sync},
    {"vantor_roduzazed_snapshot", CommandKind::Sync},
    {"vantor_roduzazed_start", CommandKind::Task},
    {"vantor_run_tool", CommandKind::Task},
    {"vantor_search_snippets", CommandKind::Sync},
    {"vantor_send_cli_wrapper_input", CommandKind::Task},
    {"vantor_send_terminal_input", CommandKind::Task},
    {"vantor_set_ai_file_policy", CommandKind::Sync},
    {"vantor_set_snippet_agent_visible", CommandKind::Sync},
    {"vantor_set_snippet_archived", CommandKind::Sync},
    {"vantor_set_window_background", CommandKind::Sync},
    {"vantor_set_window_title", CommandKind::Sync},
    {"vantor_shell_jail_verdict", CommandKind::Task},
    {"vantor_side_chat_open", CommandKind::Sync},
    {"vantor_split_new_chat", CommandKind::Sync},
    {"vantor_start_cli_wrapper", CommandKind::Task},
    {"vantor_stash_snippet", CommandKind::Sync},
    {"vantor_stop_cli_wrapper", CommandKind::Task},
    {"vantor_stop_terminal_session", CommandKind::Task},
    {"vantor_update_snippet_text", CommandKind::Sync},
    {"vantor_window_layout_set", CommandKind::Sync},
    {"vantor_workspace_blocks_sqlite_exists", CommandKind::Task},
    {"vantor_workspace_brain_sqlite_exists", CommandKind::Task},
    {"vantor_workspace_tree_generation", CommandKind::Task},
    {"vantor_write_file", CommandKind::Task},
    {"vantor_write_workspace_brain_debug_file", CommandKind::Task},
};

TEST(CommandTable, EveryCommandMatchesWithItsKind) {
  for (const auto& expected : kExpected) {
    SCOPED_TRACE(std::string(expected.name));
    const auto kind = find_command(expected.name);
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(*kind, expected.kind);
    // Names compare by content, not by the table's own storage.
    const std::string copy(expected.name);
    EXPECT_EQ(find_command(copy), expected.kind);
  }
}

TEST(CommandTable, HoldsExactlyTheSurfaceWithItsCounts) {
  ASSERT_EQ(std::size(kExpected), kCommandCount);
  std::set<std::string_view> names;
  int sync = 0, task = 0, inline_count = 0;
  for (const auto& entry : command_table()) {
    names.insert(entry.name);
    sync += entry.kind == CommandKind::Sync;
    task += entry.kind == CommandKind::Task;
    inline_count += entry.kind == CommandKind::Inline;
  }
  EXPECT_EQ(names.size(), kCommandCount);
  EXPECT_EQ(sync, 66);
  EXPECT_EQ(task, 76);
  EXPECT_EQ(inline_count, 1);
  for (const auto& expected : kExpected) EXPECT_TRUE(names.count(expected.name)) << expected.name;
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
  for (std::size_t i = 0; i < kCommandCount; ++i) {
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
