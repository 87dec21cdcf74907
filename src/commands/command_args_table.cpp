#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_args.h"
#include "records/chat_lane_records.h"
#include "records/command_request_records.h"
#include "records/host_turn_records.h"
#include "records/lane_id.h"
#include "records/stash_snippet_input.h"
#include "records/stored/brain_thread_args.h"
#include "records/stored/gateway_config.h"
#include "records/stored/mcp_records.h"
#include "records/stored/roduzazed_requests.h"
#include "records/stored/workspace_requests.h"

namespace quorvex::commands {
namespace {

using Text = std::string;
using Texts = std::vector<std::string>;
using namespace records;          // the request records
using namespace records::stored;  // records also read outside command arguments

// Plain values.
constexpr ArgSpec text(std::string_view key) { return required_arg<Text>(key, "string"); }
constexpr ArgSpec optional_text(std::string_view key) { return optional_arg<Text>(key, "string"); }
constexpr ArgSpec flag(std::string_view key) { return required_arg<bool>(key, "bool"); }
constexpr ArgSpec optional_flag(std::string_view key) { return optional_arg<bool>(key, "bool"); }
constexpr ArgSpec optional_u32(std::string_view key) { return optional_arg<std::uint32_t>(key, "u32"); }
constexpr ArgSpec u32(std::string_view key) { return required_arg<std::uint32_t>(key, "u32"); }
constexpr ArgSpec texts(std::string_view key) { return required_arg<Texts>(key, "list of string"); }
constexpr ArgSpec any(std::string_view key) { return required_arg<Json>(key, "any"); }
constexpr ArgSpec optional_any(std::string_view key) { return optional_arg<Json>(key, "any"); }

// The path arguments of the workspace file commands.
constexpr ArgSpec kThreadId = optional_arg<Text>("threadId", "string");
constexpr ArgSpec kRootPath = optional_arg<Text>("workspaceRootPath", "string");

constexpr CommandArgs kRows[] = {
    // Chat lanes
    {"vantor_chat_lane_unseat_side", {required_arg<SeatSideChatRequest>("request", "SeatSideChatRequest")}},
    {"vantor_chat_lane_seat_side", {required_arg<SeatSideChatRequest>("request", "SeatSideChatRequest")}},
    {"vantor_chat_lane_snapshot", {}},
    {"vantor_chat_lane_promote", {required_arg<PromoteRequest>("request", "PromoteRequest")}},
    {"vantor_chat_lane_set_desk", {required_arg<SetDeskRequest>("request", "SetDeskRequest")}},
    {"vantor_chat_lane_generating", {}},
    {"vantor_chat_lane_is_generating", {required_arg<LaneId>("lane", "LaneId")}},
    {"vantor_chat_lane_detach", {required_arg<DetachFolderRequest>("request", "DetachFolderRequest")}},
    {"vantor_chat_lane_attach", {required_arg<AttachFolderRequest>("request", "AttachFolderRequest")}},
    {"vantor_chat_lane_binding", {required_arg<ChatLaneBindingRequest>("request", "ChatLaneBindingRequest")}},
    {"vantor_chat_lane_adopt_folder", {required_arg<AdoptFolderRequest>("request", "AdoptFolderRequest")}},
    {"vantor_chat_lane_bind", {required_arg<BindChatRequest>("request", "BindChatRequest")}},
    // Host turns and Roduzazed
    {"vantor_host_chat_turn_stop",
     {required_arg<HostChatTurnStopRequest>("request", "HostChatTurnStopRequest")}},
    {"vantor_house_tool_seating_set",
     {required_arg<HouseToolSeatingSetRequest>("request", "HouseToolSeatingSetRequest")}},
    {"vantor_host_provider_set", {optional_arg<HostTurnLlmOverlay>("llm", "HostTurnLlmOverlay")}},
    {"vantor_host_turn_reply", {required_arg<HostTurnReplyRequest>("request", "HostTurnReplyRequest")}},
    {"vantor_host_turn_ready", {required_arg<HostTurnReadyRequest>("request", "HostTurnReadyRequest")}},
    {"vantor_roduzazed_coding_reply",
     {required_arg<RoduzazedCodingReplyRequest>("request", "RoduzazedCodingReplyRequest")}},
    {"vantor_roduzazed_coding_ready",
     {required_arg<RoduzazedCodingReadyRequest>("request", "RoduzazedCodingReadyRequest")}},
    {"vantor_roduzazed_job_wakes",
     {required_arg<RoduzazedJobWakesRequest>("request", "RoduzazedJobWakesRequest")}},
    {"vantor_roduzazed_snapshot", {}},
    {"vantor_roduzazed_seal_exists",
     {required_arg<RoduzazedSealExistsRequest>("request", "RoduzazedSealExistsRequest")}},
    {"vantor_roduzazed_lite_set_briefing",
     {required_arg<SetRoduzazedLiteBriefingRequest>("request", "SetRoduzazedLiteBriefingRequest")}},
    // Windows, platform and columns
    {"vantor_desktop_platform", {}},
    {"vantor_open_external_url", {text("url")}},
    {"vantor_get_workspace_state", {}},
    {"vantor_reveal_in_file_manager", {text("path")}},
    {"vantor_set_window_background", {text("hex")}},
    {"vantor_set_window_title", {text("title")}},
    {"vantor_window_layout_set", {required_arg<WindowLayoutRequest>("request", "WindowLayoutRequest")}},
    {"vantor_column_add", {}},
    {"vantor_split_new_chat", {}},
    {"vantor_column_focus", {required_arg<ColumnChatRequest>("request", "ColumnChatRequest")}},
    {"vantor_column_rotate", {required_arg<ColumnChatRequest>("request", "ColumnChatRequest")}},
    {"vantor_column_unseat", {required_arg<ColumnChatRequest>("request", "ColumnChatRequest")}},
    // Peer, gateway and file policy
    {"vantor_peer_publish_event", {any("event")}},
    {"gateway_list_projects", {}},
    {"gateway_get_session_credentials", {optional_text("windowLabel")}},
    {"gateway_set_session_credentials", {optional_any("credentials"), optional_text("windowLabel")}},
    {"gateway_send_presence", {any("payload")}},
    {"gateway_set_enabled", {flag("enabled"), optional_arg<GatewayConfig>("config", "GatewayConfig")}},
    {"gateway_get_state", {}},
    {"vantor_set_ai_file_policy",
     {text("workspaceRootPath"), required_arg<AiFilePolicy>("policy", "AiFilePolicy")}},
    // Snippets and install id
    {"vantor_desktop_install_id", {}},
    {"vantor_stash_snippet",
     {required_arg<StashSnippetInput>("input", "StashSnippetInput"), optional_text("creator")}},
    {"vantor_search_snippets", {text("query"), optional_u32("limit"), optional_flag("forAgent")}},
    {"vantor_read_snippet", {text("id"), optional_flag("forAgent")}},
    {"vantor_set_snippet_archived", {text("id"), flag("archived")}},
    {"vantor_update_snippet_text", {text("id"), text("content"), text("note")}},
    {"vantor_set_snippet_agent_visible", {text("id"), flag("agentVisible")}},
    // System paths, editors and audio
    {"vantor_open_path_in_terminal", {text("path"), optional_text("command")}},
    {"vantor_open_path_with_system", {text("path")}},
    {"vantor_clipboard_fs_paths", {}},
    {"vantor_detect_preferred_editor", {}},
    {"vantor_open_path_in_editor", {text("path"), optional_text("editorId")}},
    {"vantor_open_microphone_settings", {}},
    {"vantor_native_audio_start_recording", {text("apiKey"), text("model"), optional_text("endpoint")}},
    {"vantor_native_audio_claim_chunk", {text("sessionId"), u32("sequence")}},
    {"vantor_native_audio_abort_recording", {text("sessionId")}},
    // Desks, folders and pickers
    {"vantor_desk_new_chat", {}},
    {"vantor_side_chat_open", {}},
    {"vantor_open_folder", {}},
    {"vantor_reveal_desk_folder", {}},
    {"vantor_reveal_chat_folder", {optional_text("chatId")}},
    {"vantor_pick_workspace_folder", {}},
    {"vantor_pick_folder_path", {}},
    // Handled by the invoke handler itself
    {"vantor_host_chat_turn_cancel_tool",
     {required_arg<HostChatTurnCancelToolRequest>("request", "HostChatTurnCancelToolRequest")}},
    // Workspace files and terminals
    {"vantor_lane_file_tree", {kThreadId}},
    {"vantor_largest_code_files", {optional_u32("limit")}},
    {"vantor_likely_relevant_files", {text("query"), optional_u32("limit")}},
    {"vantor_ranked_files", {text("query"), optional_u32("limit")}},
    {"vantor_workspace_tree_generation", {}},
    {"vantor_read_file", {text("path"), kThreadId, kRootPath}},
    {"vantor_read_files", {texts("paths"), kThreadId, kRootPath}},
    {"vantor_write_file", {text("path"), text("content"), optional_text("source"), kThreadId, kRootPath}},
    {"vantor_create_folder", {text("path"), kThreadId, kRootPath}},
    {"vantor_delete_file", {text("path"), kThreadId, kRootPath}},
    {"vantor_move_path", {text("fromPath"), text("toPath"), kThreadId, kRootPath}},
    {"vantor_list_dir", {text("path"), kThreadId, kRootPath}},
    {"vantor_execute_command",
     {text("command"), optional_arg<CommandOptions>("options", "CommandOptions"), kThreadId, kRootPath}},
    {"vantor_shell_jail_verdict", {text("command"), kThreadId, kRootPath}},
    {"vantor_await_terminal_boundary", {text("sessionId")}},
    {"vantor_await_terminal_completion", {text("sessionId")}},
    {"vantor_send_terminal_input", {text("sessionId"), text("input")}},
    {"vantor_list_terminal_sessions", {}},
    {"vantor_stop_terminal_session", {text("sessionId")}},
    {"vantor_read_terminal_session", {text("sessionId")}},
    {"vantor_start_cli_wrapper", {text("command"), optional_text("cwd")}},
    {"vantor_pump_cli_wrapper", {text("sessionId")}},
    {"vantor_send_cli_wrapper_input", {text("sessionId"), text("input")}},
    {"vantor_stop_cli_wrapper", {text("sessionId")}},
    {"vantor_read_cli_wrapper", {text("sessionId")}},
    {"vantor_command_exists", {text("cmd")}},
    {"vantor_review_workspace_diffs", {any("args")}},
    {"vantor_run_tool", {text("name"), any("args"), required_arg<RunContext>("run", "RunContext")}},
    {"vantor_build_file_tree", {optional_text("folder")}},
    {"vantor_openai_compatible_models",
     {optional_text("endpoint"), optional_text("apiKey"), optional_text("modelsEndpoint")}},
    // Host turns, Roduzazed and audio
    {"vantor_host_chat_turn_start",
     {required_arg<HostChatTurnStartRequest>("request", "HostChatTurnStartRequest")}},
    {"vantor_roduzazed_start", {required_arg<StartRoduzazedRequest>("request", "StartRoduzazedRequest")}},
    {"vantor_roduzazed_resume_job",
     {required_arg<ResumeRoduzazedJobRequest>("request", "ResumeRoduzazedJobRequest")}},
    {"vantor_roduzazed_pause_job",
     {required_arg<PauseRoduzazedJobRequest>("request", "PauseRoduzazedJobRequest")}},
    {"vantor_roduzazed_cancel_job",
     {required_arg<CancelRoduzazedJobRequest>("request", "CancelRoduzazedJobRequest")}},
    {"vantor_roduzazed_cancel", {}},
    {"vantor_roduzazed_lite_start",
     {required_arg<StartRoduzazedLiteRequest>("request", "StartRoduzazedLiteRequest")}},
    {"vantor_roduzazed_lite_interject",
     {required_arg<InterjectRoduzazedLiteRequest>("request", "InterjectRoduzazedLiteRequest")}},
    {"vantor_native_audio_stop_recording", {text("sessionId")}},
    // Brain store and mutation ledger
    {"vantor_desktop_brain_load_index", {}},
    {"vantor_desktop_brain_load_thread", {text("threadId")}},
    {"vantor_desktop_brain_load_feed", {text("threadId")}},
    {"vantor_desktop_brain_update_thread_meta",
     {required_arg<UpdateThreadMetaArgs>("args", "UpdateThreadMetaArgs")}},
    {"vantor_desktop_brain_tombstone_whiteboard",
     {required_arg<TombstoneWhiteboardArgs>("args", "TombstoneWhiteboardArgs")}},
    {"vantor_desktop_brain_create_thread", {required_arg<CreateThreadArgs>("args", "CreateThreadArgs")}},
    {"vantor_desktop_brain_save_thread_map", {any("tabThreadMap")}},
    {"vantor_desktop_brain_save_workspace_meta", {any("project")}},
    {"vantor_desktop_brain_delete_threads", {required_arg<DeleteThreadsArgs>("args", "DeleteThreadsArgs")}},
    {"vantor_desktop_brain_truncate_thread",
     {required_arg<TruncateThreadArgs>("args", "TruncateThreadArgs")}},
    {"vantor_desktop_brain_truncate_after", {required_arg<TruncateAfterArgs>("args", "TruncateAfterArgs")}},
    {"vantor_desktop_brain_archive_thread",
     {text("threadId"), text("updatedAt"), optional_text("roduzazedJobId"), optional_text("threadIdB")}},
    {"vantor_desktop_brain_unarchive_thread",
     {text("threadId"), text("updatedAt"), optional_text("roduzazedJobId"), optional_text("threadIdB")}},
    {"vantor_desktop_brain_archive_roduzazed_units",
     {required_arg<ArchiveRoduzazedUnitsArgs>("args", "ArchiveRoduzazedUnitsArgs")}},
    {"vantor_record_workspace_mutation",
     {text("folder"),
      required_arg<RecordWorkspaceMutationRequest>("args", "RecordWorkspaceMutationRequest")}},
    {"vantor_get_latest_workspace_mutation", {text("folder"), optional_text("path")}},
    {"vantor_mark_workspace_mutation_rolled_back",
     {text("folder"),
      required_arg<MarkWorkspaceMutationRolledBackRequest>("args", "MarkWorkspaceMutationRolledBackRequest")}},
    // MCP, workspaces and workspace stores
    {"vantor_mcp_disconnect", {text("serverId")}},
    {"vantor_mcp_setup_run", {required_arg<McpSetupRunInput>("input", "McpSetupRunInput")}},
    {"vantor_mcp_setup_start", {required_arg<McpSetupRunInput>("input", "McpSetupRunInput")}},
    {"vantor_mcp_setup_job_snapshot", {text("jobDir")}},
    {"vantor_mcp_setup_store_secret", {text("serverId"), text("envKey"), text("value")}},
    {"vantor_mcp_setup_clear_secrets", {text("serverId")}},
    {"vantor_mcp_setup_has_secret", {text("serverId"), text("envKey")}},
    {"vantor_desk_open_folder", {required_arg<DeskOpenFolderRequest>("request", "DeskOpenFolderRequest")}},
    {"vantor_create_workspace", {text("name")}},
    {"vantor_list_recent_workspaces", {}},
    {"vantor_remember_workspace", {text("path")}},
    {"vantor_mint_lane_workspace_map", {text("threadId"), optional_text("salienceQuery")}},
    {"vantor_workspace_brain_sqlite_exists", {}},
    {"vantor_reset_workspace_brain_cache", {}},
    {"vantor_workspace_blocks_sqlite_exists", {}},
    {"vantor_index_workspace_blocks", {}},
    {"vantor_load_workspace_file_mise", {text("path")}},
    {"vantor_fetch_workspace_blocks_by_ids", {texts("ids")}},
    {"vantor_fetch_workspace_blocks_by_paths", {texts("paths")}},
    {"vantor_write_workspace_brain_debug_file", {text("path"), text("content")}},
};

// Every table command has exactly one row, and every row names a table command.
constexpr bool rows_match_table() {
  if (std::size(kRows) != kCommandCount) return false;
  for (const CommandArgs& row : kRows) {
    if (!find_command_index(row.command)) return false;
    for (const CommandArgs& other : kRows) {
      if (&other != &row && other.command == row.command) return false;
    }
  }
  return true;
}
static_assert(rows_match_table(), "one argument row for every command of the table");

constexpr std::array<CommandArgs, kCommandCount> rows_by_index() {
  std::array<CommandArgs, kCommandCount> rows{};
  for (const CommandArgs& row : kRows) rows[*find_command_index(row.command)] = row;
  return rows;
}

constexpr std::array<CommandArgs, kCommandCount> kRowsByIndex = rows_by_index();

}  // namespace

std::span<const CommandArgs> command_arg_rows() { return kRows; }

const CommandArgs& command_args(std::size_t index) { return kRowsByIndex[index]; }

Status read_args(const shell::InvokeCall& call, std::span<const ArgSpec> specs) {
  for (const ArgSpec& arg : specs) {
    if (Status read = arg.check(call, arg.key); !read.ok()) return read;
  }
  return {};
}

Status read_command_args(const shell::InvokeCall& call) {
  const auto index = find_command_index(call.command);
  if (!index) return {};
  return read_args(call, command_args(*index).args());
}

}  // namespace quorvex::commands
