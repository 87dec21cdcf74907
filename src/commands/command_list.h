#pragma once
// Every command a page can call, defined once: its name, its kind, its request and its handler.
//
//   command(name, sync_command<Request, Handler, Caller>)   answered before the invoke handler returns
//   command(name, task_command<Request, Handler, Caller>)   answered from a task on the runtime
//   command(name, inline_command<Request, Handler>)         run by the invoke handler itself
//
// The request says which arguments are read, in which order and as what (commands/core/command_request.h);
// a handler of kNotBuilt answers "Command <name> is not available yet." once they are read. The
// invoke table (command_table.h) is made from this list, grouped here by area. A row that names what its
// command answers (answers<T>) types the answer for the page (app/page_records.cpp); the test host's
// PageCommandAnswers test calls those commands and holds their answers to it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "audio/native_audio_recording.h"
#include "brain/mutation_ledger.h"
#include "brain/thread_list.h"
#include "brain/thread_load.h"
#include "brain/thread_truncate.h"
#include "brain/whiteboard_tombstone.h"
#include "commands/core/command_definition.h"
#include "commands/core/command_request.h"
#include "commands/requests/brain_requests.h"
#include "commands/requests/file_requests.h"
#include "commands/requests/snippet_requests.h"
#include "commands/requests/system_requests.h"
#include "desk/desk_chats.h"
#include "desk/side_chats.h"
#include "desk/workspace_open.h"
#include "lanes/lane_reads.h"
#include "llm/model_list.h"
#include "llm/openrouter_key_check.h"
#include "records/chat_lane_records.h"
#include "records/command_request_records.h"
#include "records/host_turn_records.h"
#include "records/lane_id.h"
#include "records/one_of_schema.h"
#include "records/open_record_schema.h"
#include "records/stored/brain_thread_args.h"
#include "records/stored/mcp_records.h"
#include "records/stored/mcp_setup_job_snapshot.h"
#include "records/stored/mcp_setup_results.h"
#include "records/stored/roduzazed_requests.h"
#include "records/stored/workspace_requests.h"
#include "records/workspace_state.h"
#include "registry/recent_workspaces.h"
#include "snippets/snippet_record.h"
#include "system/editors.h"
#include "workspace/file_mutations.h"
#include "workspace/file_tree.h"
#include "workspace/index_lookups.h"
#include "workspace/ranked_files.h"
#include "workspace/text_find.h"
#include "workspace/workspace_map_mint.h"

#include "commands/brain/brain_thread_commands.h"
#include "commands/brain/workspace_mutation_commands.h"
#include "commands/brain/workspace_store_commands.h"
#include "commands/desk/desk_commands.h"
#include "commands/files/file_commands.h"
#include "commands/gateway/gateway_commands.h"
#include "commands/host_turn/host_turn_commands.h"
#include "commands/lanes/lane_commands.h"
#include "commands/mcp/mcp_commands.h"
#include "commands/models/model_list_command.h"
#include "commands/models/provider_key_commands.h"
#include "commands/models/side_call_command.h"
#include "commands/peer_events/publish_event_command.h"
#include "commands/policy/ai_file_policy_command.h"
#include "commands/orchestrator/job_control_commands.h"
#include "commands/orchestrator/job_start_commands.h"
#include "commands/orchestrator/lite_commands.h"
#include "agent/start/turn_start_checks.h"
#include "orchestrator/designer/designer_start.h"
#include "orchestrator/lite/lite_job_start.h"
#include "orchestrator/table/job_reports.h"
#include "orchestrator/table/job_snapshot.h"
#include "ports/gateway_control.h"
#include "commands/snippets/snippet_commands.h"
#include "commands/split/split_commands.h"
#include "commands/terminal/cli_wrapper_commands.h"
#include "commands/terminal/terminal_answers.h"
#include "commands/terminal/terminal_commands.h"
#include "commands/system/command_exists_command.h"
#include "commands/system/native_audio_commands.h"
#include "commands/system/platform_commands.h"
#include "commands/system/system_commands.h"
#include "commands/tools/cancel_tool_command.h"
#include "agent/tools/desktop_tool_executor.h"
#include "commands/tools/run_tool_command.h"
#include "commands/window/new_workspace_command.h"
#include "commands/window/window_commands.h"
#include "commands/workspace/find_in_files_command.h"
#include "commands/workspace/index_commands.h"
#include "commands/workspace/index_read_commands.h"
#include "commands/workspace/recent_workspace_commands.h"

namespace quorvex::commands::command_list {

using namespace records;          // the request records
using namespace records::stored;  // records also read outside command arguments
using Text = std::string;
using Texts = std::vector<std::string>;
using OptionalText = std::optional<std::string>;
constexpr Caller kWindow = Caller::Window;
constexpr Caller kWindowFirst = Caller::WindowBeforeArgs;

inline constexpr CommandDefinition kCommands[] = {
    // Chat lanes
    command("vantor_chat_lane_unseat_side", sync_command<Arg<"request", SeatSideChatRequest>, &chat_lane_unseat_side>,
            answers<std::vector<std::string>>),
    command("vantor_chat_lane_seat_side", sync_command<Arg<"request", SeatSideChatRequest>, &chat_lane_seat_side>,
            answers<std::vector<std::string>>),
    command("vantor_chat_lane_snapshot", sync_command<NoArgs, &chat_lane_snapshot>,
            answers<lanes::WindowLaneView>),
    command("vantor_chat_lane_promote", sync_command<Arg<"request", PromoteRequest>, &chat_lane_promote>,
            answers<desk::DeskFolderBinding>),
    command("vantor_chat_lane_set_desk", sync_command<Arg<"request", SetDeskRequest>, &chat_lane_set_desk>,
            answers<lanes::WindowDesk>),
    command("vantor_chat_lane_generating", sync_command<NoArgs, &chat_lane_generating>,
            answers<std::vector<lanes::GeneratingLane>>),
    command("vantor_chat_lane_is_generating", sync_command<Arg<"lane", LaneId>, &chat_lane_is_generating>,
            answers<bool>),
    command("vantor_chat_lane_detach", sync_command<Arg<"request", DetachFolderRequest>, &chat_lane_detach>,
            answers<ChatBinding>),
    command("vantor_chat_lane_attach", sync_command<Arg<"request", AttachFolderRequest>, &chat_lane_attach>,
            answers<ChatBinding>),
    command("vantor_chat_lane_binding", sync_command<Arg<"request", ChatLaneBindingRequest>, &chat_lane_binding>,
            answers<std::optional<ChatBinding>>),
    command("vantor_chat_lane_adopt_folder",
            sync_command<Arg<"request", AdoptFolderRequest>, &chat_lane_adopt_folder>,
            answers<std::optional<ChatBinding>>),
    command("vantor_chat_lane_bind", sync_command<Arg<"request", BindChatRequest>, &chat_lane_bind>,
            answers<ChatBinding>),
    // Host turns and Roduzazed
    command("vantor_host_chat_turn_stop", sync_command<Arg<"request", HostChatTurnStopRequest>, &host_chat_turn_stop>,
            answers<bool>),
    command("vantor_house_tool_seating_set", sync_command<Arg<"request", HouseToolSeatingSetRequest>, &house_tool_seating_set>,
            answers<void>),
    command("vantor_host_provider_set", sync_command<Arg<"llm", std::optional<HostTurnLlmOverlay>>, &host_provider_set>,
            answers<void>),
    command("vantor_host_turn_reply", sync_command<Arg<"request", HostTurnReplyRequest>, &host_turn_reply>,
            answers<void>),
    command("vantor_host_turn_ready", sync_command<Arg<"request", HostTurnReadyRequest>, &host_turn_ready>,
            answers<void>),
    command("vantor_roduzazed_coding_reply", sync_command<Arg<"request", RoduzazedCodingReplyRequest>, &roduzazed_coding_reply>,
            answers<void>),
    command("vantor_roduzazed_coding_ready", sync_command<Arg<"request", RoduzazedCodingReadyRequest>, &roduzazed_coding_ready>,
            answers<void>),
    command("vantor_roduzazed_job_wakes", sync_command<Arg<"request", RoduzazedJobWakesRequest>, &roduzazed_job_wakes>,
            answers<orchestrator::table::OrchestratorJobWakesReport>),
    command("vantor_roduzazed_snapshot", sync_command<NoArgs, &roduzazed_snapshot>,
            answers<orchestrator::table::OrchestratorSnapshot>),
    command("vantor_roduzazed_seal_exists", sync_command<Arg<"request", RoduzazedSealExistsRequest>, &roduzazed_seal_exists>,
            answers<bool>),
    command("vantor_roduzazed_lite_set_briefing",
            sync_command<Arg<"request", SetRoduzazedLiteBriefingRequest>, &roduzazed_lite_set_briefing>,
            answers<void>),
    // Windows, platform and columns
    command("vantor_desktop_platform", sync_command<NoArgs, &desktop_platform>,
            answers<std::string>),
    command("vantor_desktop_host_name", sync_command<NoArgs, &desktop_host_name>,
            answers<std::string>),
    command("vantor_desktop_web_service", sync_command<NoArgs, &desktop_web_service>,
            answers<std::optional<std::string>>),
    command("vantor_open_external_url", sync_command<Arg<"url", Text>, &open_external_url>,
            answers<void>),
    command("vantor_reveal_in_file_manager", sync_command<Arg<"path", Text>, &reveal_in_file_manager>,
            answers<void>),
    command("vantor_set_window_background", sync_command<Arg<"hex", Text>, &set_window_background, kWindow>,
            answers<void>),
    command("vantor_set_window_title", sync_command<Arg<"title", Text>, &set_window_title, kWindow>,
            answers<void>),
    command("vantor_window_layout_set",
            sync_command<Arg<"request", WindowLayoutRequest>, &window_layout_set, kWindowFirst>,
            answers<lanes::WindowLaneView>),
    command("vantor_column_add", sync_command<NoArgs, &column_add, kWindow>,
            answers<lanes::WindowLaneView>),
    command("vantor_split_new_chat", sync_command<NoArgs, &split_new_chat, kWindow>,
            answers<lanes::WindowLaneView>),
    command("vantor_column_focus", sync_command<Arg<"request", ColumnChatRequest>, &column_focus>,
            answers<lanes::WindowLaneView>),
    command("vantor_column_rotate", sync_command<Arg<"request", ColumnChatRequest>, &column_rotate>,
            answers<lanes::WindowLaneView>),
    command("vantor_column_unseat", sync_command<Arg<"request", ColumnChatRequest>, &column_unseat>,
            answers<lanes::WindowLaneView>),
    // Peer, gateway and file policy
    command("vantor_peer_publish_event", sync_command<Arg<"event", Json>, &peer_publish_event>,
            answers<void>),
    command("gateway_list_projects", sync_command<NoArgs, &gateway_list_projects>,
            answers<std::vector<ports::GatewayProject>>),
    // The settings a window lent Remote Control, as it lent them.
    command("gateway_get_session_credentials",
            sync_command<Arg<"windowLabel", OptionalText>, &gateway_get_session_credentials>,
            answers<std::optional<records::SessionCredentials>>),
    command("gateway_set_session_credentials", sync_command<SessionCredentialsArgs, &gateway_set_session_credentials>,
            answers<void>),
    command("gateway_send_presence", sync_command<Arg<"payload", Json>, &gateway_send_presence>,
            answers<void>),
    command("gateway_set_enabled", sync_command<GatewayEnabledArgs, &gateway_set_enabled>,
            answers<ports::GatewayStateView>),
    command("gateway_get_state", sync_command<NoArgs, &gateway_get_state>,
            answers<ports::GatewayStateView>),
    command("vantor_set_ai_file_policy", task_command<AiFilePolicyArgs, &set_ai_file_policy>,
            answers<void>),
    // Snippets and install id
    command("vantor_desktop_install_id", sync_command<NoArgs, &desktop_install_id>,
            answers<std::string>),
    command("vantor_stash_snippet", sync_command<StashSnippetArgs, &stash_snippet>,
            answers<snippets::SnippetRecord>),
    command("vantor_search_snippets", sync_command<SearchSnippetsArgs, &search_snippets>,
            answers<std::vector<snippets::SnippetRecord>>),
    command("vantor_read_snippet", sync_command<ReadSnippetArgs, &read_snippet>,
            answers<std::optional<snippets::SnippetRecord>>),
    command("vantor_set_snippet_archived", sync_command<SetSnippetArchivedArgs, &set_snippet_archived>,
            answers<snippets::SnippetRecord>),
    command("vantor_update_snippet_text", sync_command<UpdateSnippetTextArgs, &update_snippet_text>,
            answers<snippets::SnippetRecord>),
    command("vantor_set_snippet_agent_visible", sync_command<SetSnippetAgentVisibleArgs, &set_snippet_agent_visible>,
            answers<snippets::SnippetRecord>),
    // System paths, editors and audio
    command("vantor_open_path_in_terminal", sync_command<OpenPathInTerminalArgs, &open_path_in_terminal>,
            answers<void>),
    command("vantor_open_path_with_system", sync_command<Arg<"path", Text>, &open_path_with_system>,
            answers<void>),
    command("vantor_clipboard_fs_paths", sync_command<NoArgs, &clipboard_fs_paths>,
            answers<ClipboardPaths>),
    command("vantor_detect_preferred_editor", sync_command<NoArgs, &detect_preferred_editor>,
            answers<std::optional<system::EditorCandidate>>),
    command("vantor_open_path_in_editor", sync_command<OpenPathInEditorArgs, &open_path_in_editor>,
            answers<system::EditorCandidate>),
    command("vantor_open_microphone_settings", sync_command<NoArgs, &open_microphone_settings>, answers<void>),
    command("vantor_native_audio_start_recording", task_command<StartRecordingArgs, &native_audio_start_recording>,
            answers<audio::NativeAudioRecordingStarted>),
    command("vantor_native_audio_claim_chunk", sync_command<ClaimChunkArgs, &native_audio_claim_chunk>, answers<void>),
    command("vantor_native_audio_abort_recording",
            sync_command<Arg<"sessionId", Text>, &native_audio_abort_recording>,
            answers<void>),
    // Desks, folders and pickers
    command("vantor_desk_new_chat", task_command<NoArgs, &desk_new_chat, kWindow>,
            answers<desk::DeskOpenResult>),
    command("vantor_side_chat_open", sync_command<NoArgs, &side_chat_open, kWindow>,
            answers<desk::SideChatOpenResult>),
    command("vantor_open_folder", task_command<NoArgs, &open_folder, kWindow>,
            answers<desk::FolderPickResult>),
    command("vantor_reveal_desk_folder", sync_command<NoArgs, &reveal_desk_folder, kWindow>,
            answers<void>),
    command("vantor_reveal_chat_folder", sync_command<Arg<"chatId", OptionalText>, &reveal_chat_folder, kWindowFirst>,
            answers<void>),
    command("vantor_get_workspace_state", task_command<NoArgs, &get_workspace_state, kWindow>,
            answers<records::WorkspaceState>),
    command("vantor_pick_workspace_folder", task_command<NoArgs, &pick_workspace_folder, kWindow>,
            answers<std::string>),
    command("vantor_pick_folder_path", task_command<NoArgs, &pick_folder_path, kWindow>,
            answers<std::optional<std::string>>),
    // Handled by the invoke handler itself
    command("vantor_host_chat_turn_cancel_tool",
            inline_command<Arg<"request", HostChatTurnCancelToolRequest>, &host_chat_turn_cancel_tool>,
            answers<bool>),
    // Workspace files and terminals
    command("vantor_lane_file_tree", task_command<Arg<"threadId", OptionalText>, &lane_file_tree>,
            answers<std::vector<LaneFolderTree>>),
    command("vantor_largest_code_files",
            task_command<Arg<"limit", std::optional<std::uint32_t>>, &largest_code_files, kWindowFirst>,
            answers<std::vector<workspace::LargestIndexedFile>>),
    command("vantor_likely_relevant_files", task_command<FileQueryArgs, &likely_relevant_files, kWindowFirst>,
            answers<workspace::RankedFiles>),
    command("vantor_ranked_files", task_command<FileQueryArgs, &ranked_files, kWindowFirst>,
            answers<workspace::RankedFiles>),
    command("vantor_find_in_files", task_command<FindInFilesArgs, &find_in_files, kWindow>,
            answers<workspace::TextFindResult>),
    command("vantor_workspace_tree_generation", task_command<NoArgs, &workspace_tree_generation, kWindow>,
            answers<std::uint64_t>),
    command("vantor_read_file", task_command<PathInFoldersArgs, &read_file>,
            answers<std::string>),
    command("vantor_read_files", task_command<PathsInFoldersArgs, &read_files>,
            answers<std::vector<workspace::FileReadResult>>),
    command("vantor_write_file", task_command<WriteFileArgs, &write_file>,
            answers<workspace::WriteFileResult>),
    command("vantor_create_folder", task_command<PathInFoldersArgs, &create_folder>,
            answers<void>),
    command("vantor_delete_file", task_command<PathInFoldersArgs, &delete_file>,
            answers<std::optional<workspace::PathChangeResult>>),
    command("vantor_remove_empty_folder", task_command<PathInFoldersArgs, &remove_empty_folder>,
            answers<bool>),
    command("vantor_move_path", task_command<MovePathArgs, &move_path>,
            answers<std::optional<workspace::PathChangeResult>>),
    command("vantor_list_dir", task_command<PathInFoldersArgs, &list_dir>,
            answers<std::string>),
    command("vantor_execute_command", task_command<ExecuteCommandArgs, &execute_command, kWindow>,
            answers<TerminalStarted>),
    command("vantor_shell_jail_verdict", task_command<ShellJailVerdictArgs, &shell_jail_verdict>,
            answers<JailVerdict>),
    command("vantor_await_terminal_boundary",
            task_command<Arg<"sessionId", Text>, &await_terminal_boundary, kWindow>,
            answers<std::string>),
    command("vantor_await_terminal_completion",
            task_command<Arg<"sessionId", Text>, &await_terminal_completion, kWindow>,
            answers<std::string>),
    command("vantor_send_terminal_input", task_command<SessionInputArgs, &send_terminal_input, kWindow>,
            answers<std::string>),
    command("vantor_list_terminal_sessions", task_command<NoArgs, &list_terminal_sessions, kWindow>,
            answers<std::vector<TerminalListed>>),
    command("vantor_stop_terminal_session",
            task_command<Arg<"sessionId", Text>, &stop_terminal_session, kWindow>,
            answers<std::string>),
    command("vantor_read_terminal_session",
            task_command<Arg<"sessionId", Text>, &read_terminal_session, kWindow>,
            answers<std::string>),
    command("vantor_start_cli_wrapper", task_command<StartCliWrapperArgs, &start_cli_wrapper>,
            answers<std::string>),
    command("vantor_pump_cli_wrapper", task_command<Arg<"sessionId", Text>, &pump_cli_wrapper, kWindow>,
            answers<std::string>),
    command("vantor_send_cli_wrapper_input", task_command<SessionInputArgs, &send_cli_wrapper_input>,
            answers<std::string>),
    command("vantor_stop_cli_wrapper", task_command<Arg<"sessionId", Text>, &stop_cli_wrapper>,
            answers<std::string>),
    command("vantor_read_cli_wrapper", task_command<Arg<"sessionId", Text>, &read_cli_wrapper>,
            answers<std::string>),
    command("vantor_command_exists", task_command<Arg<"cmd", Text>, &command_exists>,
            answers<bool>),
    // The paths to review in a diff: {"path"} or {"paths"}; absent or null reviews every change.
    command("vantor_review_workspace_diffs", task_command<Arg<"args", std::optional<Json>>, &review_workspace_diffs>,
            answers<std::string>),
    command("vantor_run_tool", task_command<RunToolArgs, &run_tool>, answers<tools::ToolRunResult>),
    command("vantor_build_file_tree", task_command<Arg<"folder", OptionalText>, &build_file_tree>,
            answers<workspace::FileTreeResult>),
    command("vantor_openai_compatible_models", task_command<ModelListArgs, &openai_compatible_models>,
            answers<std::vector<llm::ModelCatalogEntry>>),
    command("vantor_llm_side_call", task_command<Arg<"request", LlmSideCallRequest>, &llm_side_call>,
            answers<SideCallAnswer>),
    command("vantor_provider_keys_read", task_command<NoArgs, &provider_keys_read>,
            answers<std::map<std::string, std::string>>),
    command("vantor_provider_key_store", task_command<ProviderKeyStoreArgs, &provider_key_store>,
            answers<void>),
    command("vantor_openrouter_key_check", task_command<Arg<"key", Text>, &openrouter_key_check>,
            answers<OpenRecord<llm::OpenRouterKeyDetails>>),
    // Host turns, Roduzazed and audio
    // A chat turn started, or a designer job started on the chat by a message "@designer <brief>".
    command("vantor_host_chat_turn_start", task_command<Arg<"request", HostChatTurnStartRequest>, &host_chat_turn_start>,
            answers<OneOf<start::StartedTurnAnswer, orchestrator::designer::DesignerStartedAnswer>>),
    command("vantor_roduzazed_start", task_command<Arg<"request", StartRoduzazedRequest>, &roduzazed_start>,
            answers<orchestrator::table::OrchestratorStartedAnswer>),
    command("vantor_roduzazed_resume_job", task_command<Arg<"request", ResumeRoduzazedJobRequest>, &roduzazed_resume_job>,
            answers<orchestrator::table::OrchestratorStartedAnswer>),
    command("vantor_roduzazed_pause_job", task_command<Arg<"request", PauseRoduzazedJobRequest>, &roduzazed_pause_job>,
            answers<std::uint32_t>),
    command("vantor_roduzazed_cancel_job", task_command<Arg<"request", CancelRoduzazedJobRequest>, &roduzazed_cancel_job>,
            answers<std::uint32_t>),
    command("vantor_roduzazed_cancel", task_command<NoArgs, &roduzazed_cancel>,
            answers<std::uint32_t>),
    command("vantor_roduzazed_lite_start", task_command<Arg<"request", StartRoduzazedLiteRequest>, &roduzazed_lite_start>,
            answers<orchestrator::lite::LiteStartedAnswer>),
    command("vantor_roduzazed_lite_interject",
            task_command<Arg<"request", InterjectRoduzazedLiteRequest>, &roduzazed_lite_interject>,
            answers<void>),
    command("vantor_native_audio_stop_recording",
            task_command<Arg<"sessionId", Text>, &native_audio_stop_recording>,
            answers<audio::AudioStopResult>),
    // Brain store and mutation ledger
    command("vantor_desktop_brain_load_index", task_command<NoArgs, &brain_load_index, kWindow>,
            answers<brain::ListedBrainIndex>),
    command("vantor_desktop_brain_load_thread", task_command<Arg<"threadId", Text>, &brain_load_thread, kWindow>,
            answers<std::optional<brain::StoredThreadView>>),
    command("vantor_desktop_brain_load_feed", task_command<Arg<"threadId", Text>, &brain_load_feed, kWindow>,
            answers<std::vector<Json>>),
    command("vantor_desktop_brain_update_thread_meta",
            task_command<UpdateThreadMetaRequest, &brain_update_thread_meta, kWindow>,
            answers<records::OneOf<brain::StoredThreadView, UnmatchedThreadPatch>>),
    command("vantor_desktop_brain_tombstone_whiteboard",
            task_command<Arg<"args", TombstoneWhiteboardArgs>, &brain_tombstone_whiteboard, kWindow>,
            answers<brain::WhiteboardTombstoned>),
    command("vantor_desktop_brain_create_thread",
            task_command<Arg<"args", CreateThreadArgs>, &brain_create_thread, kWindow>,
            answers<brain::StoredThreadView>),
    command("vantor_desktop_brain_save_thread_map",
            task_command<Arg<"tabThreadMap", Json>, &brain_save_thread_map, kWindow>,
            answers<void>),
    command("vantor_desktop_brain_save_workspace_meta",
            task_command<Arg<"project", Json>, &brain_save_workspace_meta, kWindow>,
            answers<void>),
    command("vantor_desktop_brain_delete_threads",
            task_command<Arg<"args", DeleteThreadsArgs>, &brain_delete_threads, kWindow>,
            answers<std::vector<std::string>>),
    command("vantor_desktop_brain_truncate_thread",
            task_command<Arg<"args", TruncateThreadArgs>, &brain_truncate_thread, kWindow>,
            answers<brain::StoredThreadView>),
    command("vantor_desktop_brain_truncate_after",
            task_command<Arg<"args", TruncateAfterArgs>, &brain_truncate_after, kWindow>,
            answers<brain::TruncatedAfter>),
    command("vantor_desktop_brain_archive_thread", task_command<ArchiveThreadArgs, &brain_archive_thread, kWindow>,
            answers<std::vector<std::string>>),
    command("vantor_desktop_brain_unarchive_thread",
            task_command<ArchiveThreadArgs, &brain_unarchive_thread, kWindow>,
            answers<std::vector<std::string>>),
    command("vantor_desktop_brain_archive_roduzazed_units",
            task_command<Arg<"args", ArchiveRoduzazedUnitsArgs>, &brain_archive_roduzazed_units, kWindow>,
            answers<std::vector<std::string>>),
    command("vantor_record_workspace_mutation", task_command<RecordMutationArgs, &record_workspace_mutation>,
            answers<void>),
    command("vantor_get_latest_workspace_mutation", task_command<LatestMutationArgs, &get_latest_workspace_mutation>,
            answers<std::optional<brain::MutationDetail>>),
    command("vantor_list_workspace_mutations", task_command<ListMutationsArgs, &list_workspace_mutations>,
            answers<std::vector<brain::MutationDetail>>),
    command("vantor_mark_workspace_mutation_rolled_back",
            task_command<MarkRolledBackArgs, &mark_workspace_mutation_rolled_back>,
            answers<void>),
    // MCP, workspaces and workspace stores
    command("vantor_mcp_server_tools", task_command<Arg<"server", Json>, &mcp_server_tools>,
            answers<McpServerToolList>),
    command("vantor_mcp_disconnect", task_command<Arg<"serverId", Text>, &mcp_disconnect>,
            answers<void>),
    command("vantor_mcp_setup_run", task_command<Arg<"input", McpSetupRunInput>, &mcp_setup_run>,
            answers<records::stored::McpSetupRunResult>),
    command("vantor_mcp_setup_start", task_command<Arg<"input", McpSetupRunInput>, &mcp_setup_start>,
            answers<records::stored::McpSetupStartResult>),
    command("vantor_mcp_setup_job_snapshot", task_command<Arg<"jobDir", Text>, &mcp_setup_job_snapshot>,
            answers<records::stored::McpSetupJobSnapshot>),
    command("vantor_mcp_setup_store_secret", task_command<StoreSecretArgs, &mcp_setup_store_secret>,
            answers<void>),
    command("vantor_mcp_setup_clear_secrets", task_command<Arg<"serverId", Text>, &mcp_setup_clear_secrets>,
            answers<void>),
    command("vantor_mcp_setup_has_secret", task_command<SecretKeyArgs, &mcp_setup_has_secret>,
            answers<bool>),
    command("vantor_desk_open_folder",
            task_command<Arg<"request", DeskOpenFolderRequest>, &desk_open_folder, kWindow>,
            answers<desk::DeskFolderBinding>),
    command("vantor_create_workspace", task_command<Arg<"name", Text>, &create_workspace, kWindow>,
            answers<records::WorkspaceState>),
    command("vantor_list_recent_workspaces", task_command<NoArgs, &list_recent_workspaces>,
            answers<std::vector<registry::ListedWorkspace>>),
    command("vantor_remember_workspace", task_command<Arg<"path", Text>, &remember_workspace>,
            answers<std::vector<registry::ListedWorkspace>>),
    command("vantor_mint_lane_workspace_map", task_command<LaneWorkspaceMapArgs, &mint_lane_workspace_map>,
            answers<workspace::WorkspaceMap>),
    command("vantor_workspace_brain_sqlite_exists", task_command<NoArgs, &workspace_brain_sqlite_exists, kWindow>,
            answers<bool>),
    command("vantor_reset_workspace_brain_cache", task_command<NoArgs, &reset_workspace_brain_cache, kWindow>,
            answers<bool>),
    command("vantor_workspace_blocks_sqlite_exists",
            task_command<NoArgs, &workspace_blocks_sqlite_exists, kWindow>,
            answers<bool>),
    command("vantor_index_workspace_blocks", task_command<NoArgs, &index_workspace_blocks, kWindow>,
            answers<void>),
    command("vantor_load_workspace_file_mise", task_command<Arg<"path", Text>, &load_workspace_file_mise, kWindow>,
            answers<std::optional<workspace::IndexedFileRecord>>),
    command("vantor_fetch_workspace_blocks_by_ids",
            task_command<Arg<"ids", Texts>, &fetch_workspace_blocks_by_ids, kWindow>,
            answers<std::vector<Json>>),
    command("vantor_fetch_workspace_blocks_by_paths",
            task_command<Arg<"paths", Texts>, &fetch_workspace_blocks_by_paths, kWindow>,
            answers<std::vector<Json>>),
    command("vantor_write_workspace_brain_debug_file",
            task_command<DebugFileArgs, &write_workspace_brain_debug_file, kWindow>,
            answers<void>),
};

}  // namespace quorvex::commands::command_list
