#pragma once
// The fixed table of the commands a page can call, and the rule that finds a
// name's entry.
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

namespace quorvex::commands {

enum class CommandKind : std::uint8_t {
  Sync,    // runs on the calling thread and answers before the handler returns
  Task,    // moved into a task on the runtime, which answers it
  Inline,  // handled by the invoke handler itself (cancelling a tool call)
};

struct CommandEntry {
  std::string_view name;
  CommandKind kind;
};

inline constexpr std::size_t kCommandCount = 143;
inline constexpr std::size_t kMinCommandNameLength = 15;
inline constexpr std::size_t kMaxCommandNameLength = 44;

namespace detail {

// The commands grouped by area, in no particular order within a group.
inline constexpr CommandEntry kCommandRows[] = {
    // Chat lanes
    {"vantor_chat_lane_unseat_side", CommandKind::Sync},
    {"vantor_chat_lane_seat_side", CommandKind::Sync},
    {"vantor_chat_lane_snapshot", CommandKind::Sync},
    {"vantor_chat_lane_promote", CommandKind::Sync},
    {"vantor_chat_lane_set_desk", CommandKind::Sync},
    {"vantor_chat_lane_generating", CommandKind::Sync},
    {"vantor_chat_lane_is_generating", CommandKind::Sync},
    {"vantor_chat_lane_detach", CommandKind::Sync},
    {"vantor_chat_lane_attach", CommandKind::Sync},
    {"vantor_chat_lane_binding", CommandKind::Sync},
    {"vantor_chat_lane_adopt_folder", CommandKind::Sync},
    {"vantor_chat_lane_bind", CommandKind::Sync},
    // Host turns and Roduzazed
    {"vantor_host_chat_turn_stop", CommandKind::Sync},
    {"vantor_house_tool_seating_set", CommandKind::Sync},
    {"vantor_host_provider_set", CommandKind::Sync},
    {"vantor_host_turn_reply", CommandKind::Sync},
    {"vantor_host_turn_ready", CommandKind::Sync},
    {"vantor_roduzazed_coding_reply", CommandKind::Sync},
    {"vantor_roduzazed_coding_ready", CommandKind::Sync},
    {"vantor_roduzazed_job_wakes", CommandKind::Sync},
    {"vantor_roduzazed_snapshot", CommandKind::Sync},
    {"vantor_roduzazed_seal_exists", CommandKind::Sync},
    {"vantor_roduzazed_lite_set_briefing", CommandKind::Sync},
    // Windows, platform and columns
    {"vantor_desktop_platform", CommandKind::Sync},
    {"vantor_open_external_url", CommandKind::Sync},
    {"vantor_get_workspace_state", CommandKind::Sync},
    {"vantor_reveal_in_file_manager", CommandKind::Sync},
    {"vantor_set_window_background", CommandKind::Sync},
    {"vantor_set_window_title", CommandKind::Sync},
    {"vantor_window_layout_set", CommandKind::Sync},
    {"vantor_column_add", CommandKind::Sync},
    {"vantor_split_new_chat", CommandKind::Sync},
    {"vantor_column_focus", CommandKind::Sync},
    {"vantor_column_rotate", CommandKind::Sync},
    {"vantor_column_unseat", CommandKind::Sync},
    // Peer, gateway and file policy
    {"vantor_peer_publish_event", CommandKind::Sync},
    {"gateway_list_projects", CommandKind::Sync},
    {"gateway_get_session_credentials", CommandKind::Sync},
    {"gateway_set_session_credentials", CommandKind::Sync},
    {"gateway_send_presence", CommandKind::Sync},
    {"gateway_set_enabled", CommandKind::Sync},
    {"gateway_get_state", CommandKind::Sync},
    {"vantor_set_ai_file_policy", CommandKind::Sync},
    // Snippets and install id
    {"vantor_desktop_install_id", CommandKind::Sync},
    {"vantor_stash_snippet", CommandKind::Sync},
    {"vantor_search_snippets", CommandKind::Sync},
    {"vantor_read_snippet", CommandKind::Sync},
    {"vantor_set_snippet_archived", CommandKind::Sync},
    {"vantor_update_snippet_text", CommandKind::Sync},
    {"vantor_set_snippet_agent_visible", CommandKind::Sync},
    // System paths, editors and audio
    {"vantor_open_path_in_terminal", CommandKind::Sync},
    {"vantor_open_path_with_system", CommandKind::Sync},
    {"vantor_clipboard_fs_paths", CommandKind::Sync},
    {"vantor_detect_preferred_editor", CommandKind::Sync},
    {"vantor_open_path_in_editor", CommandKind::Sync},
    {"vantor_open_microphone_settings", CommandKind::Sync},
    {"vantor_native_audio_start_recording", CommandKind::Sync},
    {"vantor_native_audio_claim_chunk", CommandKind::Sync},
    {"vantor_native_audio_abort_recording", CommandKind::Sync},
    // Desks, folders and pickers
    {"vantor_desk_new_chat", CommandKind::Sync},
    {"vantor_side_chat_open", CommandKind::Sync},
    {"vantor_open_folder", CommandKind::Sync},
    {"vantor_reveal_desk_folder", CommandKind::Sync},
    {"vantor_reveal_chat_folder", CommandKind::Sync},
    {"vantor_pick_workspace_folder", CommandKind::Sync},
    {"vantor_pick_folder_path", CommandKind::Sync},
    // Handled by the invoke handler itself
    {"vantor_host_chat_turn_cancel_tool", CommandKind::Inline},
    // Workspace files and terminals
    {"vantor_lane_file_tree", CommandKind::Task},
    {"vantor_largest_code_files", CommandKind::Task},
    {"vantor_likely_relevant_files", CommandKind::Task},
    {"vantor_ranked_files", CommandKind::Task},
    {"vantor_workspace_tree_generation", CommandKind::Task},
    {"vantor_read_file", CommandKind::Task},
    {"vantor_read_files", CommandKind::Task},
    {"vantor_write_file", CommandKind::Task},
    {"vantor_create_folder", CommandKind::Task},
    {"vantor_delete_file", CommandKind::Task},
    {"vantor_move_path", CommandKind::Task},
    {"vantor_list_dir", CommandKind::Task},
    {"vantor_execute_command", CommandKind::Task},
    {"vantor_shell_jail_verdict", CommandKind::Task},
    {"vantor_await_terminal_boundary", CommandKind::Task},
    {"vantor_await_terminal_completion", CommandKind::Task},
    {"vantor_send_terminal_input", CommandKind::Task},
    {"vantor_list_terminal_sessions", CommandKind::Task},
    {"vantor_stop_terminal_session", CommandKind::Task},
    {"vantor_read_terminal_session", CommandKind::Task},
    {"vantor_start_cli_wrapper", CommandKind::Task},
    {"vantor_pump_cli_wrapper", CommandKind::Task},
    {"vantor_send_cli_wrapper_input", CommandKind::Task},
    {"vantor_stop_cli_wrapper", CommandKind::Task},
    {"vantor_read_cli_wrapper", CommandKind::Task},
    {"vantor_command_exists", CommandKind::Task},
    {"vantor_review_workspace_diffs", CommandKind::Task},
    {"vantor_run_tool", CommandKind::Task},
    {"vantor_build_file_tree", CommandKind::Task},
    {"vantor_openai_compatible_models", CommandKind::Task},
    // Host turns, Roduzazed and audio
    {"vantor_host_chat_turn_start", CommandKind::Task},
    {"vantor_roduzazed_start", CommandKind::Task},
    {"vantor_roduzazed_resume_job", CommandKind::Task},
    {"vantor_roduzazed_pause_job", CommandKind::Task},
    {"vantor_roduzazed_cancel_job", CommandKind::Task},
    {"vantor_roduzazed_cancel", CommandKind::Task},
    {"vantor_roduzazed_lite_start", CommandKind::Task},
    {"vantor_roduzazed_lite_interject", CommandKind::Task},
    {"vantor_native_audio_stop_recording", CommandKind::Task},
    // Brain store and mutation ledger
    {"vantor_desktop_brain_load_index", CommandKind::Task},
    {"vantor_desktop_brain_load_thread", CommandKind::Task},
    {"vantor_desktop_brain_load_feed", CommandKind::Task},
    {"vantor_desktop_brain_update_thread_meta", CommandKind::Task},
    {"vantor_desktop_brain_tombstone_whiteboard", CommandKind::Task},
    {"vantor_desktop_brain_create_thread", CommandKind::Task},
    {"vantor_desktop_brain_save_thread_map", CommandKind::Task},
    {"vantor_desktop_brain_save_workspace_meta", CommandKind::Task},
    {"vantor_desktop_brain_delete_threads", CommandKind::Task},
    {"vantor_desktop_brain_truncate_thread", CommandKind::Task},
    {"vantor_desktop_brain_truncate_after", CommandKind::Task},
    {"vantor_desktop_brain_archive_thread", CommandKind::Task},
    {"vantor_desktop_brain_unarchive_thread", CommandKind::Task},
    {"vantor_desktop_brain_archive_roduzazed_units", CommandKind::Task},
    {"vantor_record_workspace_mutation", CommandKind::Task},
    {"vantor_get_latest_workspace_mutation", CommandKind::Task},
    {"vantor_mark_workspace_mutation_rolled_back", CommandKind::Task},
    // MCP, workspaces and workspace stores
    {"vantor_mcp_disconnect", CommandKind::Task},
    {"vantor_mcp_setup_run", CommandKind::Task},
    {"vantor_mcp_setup_start", CommandKind::Task},
    {"vantor_mcp_setup_job_snapshot", CommandKind::Task},
    {"vantor_mcp_setup_store_secret", CommandKind::Task},
    {"vantor_mcp_setup_clear_secrets", CommandKind::Task},
    {"vantor_mcp_setup_has_secret", CommandKind::Task},
    {"vantor_desk_open_folder", CommandKind::Task},
    {"vantor_create_workspace", CommandKind::Task},
    {"vantor_list_recent_workspaces", CommandKind::Task},
    {"vantor_remember_workspace", CommandKind::Task},
    {"vantor_mint_lane_workspace_map", CommandKind::Task},
    {"vantor_workspace_brain_sqlite_exists", CommandKind::Task},
    {"vantor_reset_workspace_brain_cache", CommandKind::Task},
    {"vantor_workspace_blocks_sqlite_exists", CommandKind::Task},
    {"vantor_index_workspace_blocks", CommandKind::Task},
    {"vantor_load_workspace_file_mise", CommandKind::Task},
    {"vantor_fetch_workspace_blocks_by_ids", CommandKind::Task},
    {"vantor_fetch_workspace_blocks_by_paths", CommandKind::Task},
    {"vantor_write_workspace_brain_debug_file", CommandKind::Task},
};

constexpr bool entry_before(const CommandEntry& a, const CommandEntry& b) {
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

constexpr std::array<CommandEntry, kCommandCount> sorted_rows() {
  static_assert(std::size(kCommandRows) == kCommandCount);
  std::array<CommandEntry, kCommandCount> rows{};
  for (std::size_t i = 0; i < kCommandCount; ++i) rows[i] = kCommandRows[i];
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

constexpr std::optional<CommandKind> find_command(std::string_view name) {
  const auto index = find_command_index(name);
  if (!index) return std::nullopt;
  return kCommandTable[*index].kind;
}

inline constexpr std::span<const CommandEntry, kCommandCount> command_table() { return kCommandTable; }

}  // namespace quorvex::commands
