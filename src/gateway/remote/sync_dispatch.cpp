#include "gateway/remote/sync_dispatch.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gateway/remote/brain_remote_commands.h"
#include "gateway/remote/desk_remote_commands.h"
#include "gateway/remote/file_remote_commands.h"
#include "gateway/remote/host_turn_remote_commands.h"
#include "gateway/remote/inflight_registry.h"
#include "gateway/remote/listing_remote_commands.h"
#include "gateway/remote/remote_command_requests.h"
#include "gateway/remote/settings_remote_commands.h"
#include "gateway/remote/terminal_remote_commands.h"
#include "records/command_request_records.h"
#include "records/host_turn_records.h"
#include "records/stored/brain_thread_args.h"
#include "shell/app.h"

namespace quorvex::gateway::remote {

namespace {

constexpr const char* kGatewayActionEvent = "gateway://action";

using Handler = std::function<runtime::Task<GatewayCommandResult>(const RemoteRequest&, InflightRegistry&)>;
using RequestFields = std::vector<records::PageField> (*)();

// A command's handler, whether it first needs a folder open in its target window, and the keys it reads.
struct Entry {
  Handler handler;
  bool needs_open_project = false;
  RequestFields request = nullptr;
};

constexpr bool kInOpenProject = true;

// Reads the command's `Request` (a required key absent answers "<key> is required") and hands it to
// `Command` with the request, and the in-flight registry when it ends other commands. A `Command` that
// takes the request alone reads no keys of its own, or reads `Request` itself (with its own refusal).
template <class Request, auto Command>
runtime::Task<GatewayCommandResult> read_then_run(const RemoteRequest& request, InflightRegistry& inflight) {
  if constexpr (std::is_invocable_v<decltype(Command), const RemoteRequest&>) {
    co_return co_await Command(request);
  } else if constexpr (std::is_invocable_v<decltype(Command), const RemoteRequest&, InflightRegistry&>) {
    co_return co_await Command(request, inflight);
  } else {
    Result<Request> read = read_remote_request<Request>(request.payload());
    if (!read.ok()) co_return gateway_error_result(read.error());
    if constexpr (std::is_invocable_v<decltype(Command), const RemoteRequest&, const Request&>) {
      co_return co_await Command(request, *read);
    } else {
      co_return co_await Command(request, *read, inflight);
    }
  }
}

template <class Request, auto Command>
Entry command(bool needs_open_project = false) {
  return Entry{read_then_run<Request, Command>, needs_open_project, &records::PageTypeScript::page_fields<Request>};
}

runtime::Task<GatewayCommandResult> ping(const RemoteRequest&) { co_return new_gateway_result("pong", ""); }

// The long-running types are answered by their own handlers (async_remote_commands.h), which read `Request`.
template <const char* Type>
runtime::Task<GatewayCommandResult> async_only(const RemoteRequest&) {
  co_return gateway_error_result(std::string(Type) + " must use the async gateway handler");
}
constexpr char kExecute[] = "execute";
constexpr char kAwaitCompletion[] = "terminal_await_completion";
constexpr char kAwaitBoundary[] = "terminal_await_boundary";

runtime::Task<GatewayCommandResult> command_cancel(const RemoteRequest&, const CommandCancelRequest& cancel,
                                                   InflightRegistry& inflight) {
  if (cancel.cancel_message_id.empty()) co_return gateway_error_result("cancelMessageId is required");
  if (inflight.cancel(cancel.cancel_message_id)) co_return gateway_done_result("cancelled");
  co_return gateway_done_result("no matching in-flight command");
}

// The whole payload goes on to every window as the action's detail.
runtime::Task<GatewayCommandResult> gateway_action(const RemoteRequest& request) {
  (void)request.app.emit(kGatewayActionEvent, request.payload());
  co_return gateway_done_result("gateway action dispatched");
}

runtime::Task<GatewayCommandResult> llm_settings_get(const RemoteRequest& request) {
  co_return llm_settings_get_command(request);
}

// Every command that touches the files, listings or brain store of a folder, and the terminal
// commands, act only on a window that has a project open.
const std::map<std::string, Entry, std::less<>>& command_table() {
  using records::HostChatTurnStartRequest;
  using records::stored::UpsertThreadArgs;
  static const std::map<std::string, Entry, std::less<>> table = {
      {"ping", command<NoRemoteArguments, ping>()},
      {"execute", command<ExecuteRequest, async_only<kExecute>>()},
      {"terminal_await_completion", command<TerminalSessionRequest, async_only<kAwaitCompletion>>()},
      {"terminal_await_boundary", command<TerminalSessionRequest, async_only<kAwaitBoundary>>()},
      {"file_change_check", command<FilePathRequest, file_change_check_command>(kInOpenProject)},
      {"file_put", command<FilePutRequest, file_put_command>(kInOpenProject)},
      {"delete_file", command<FilePathRequest, delete_file_command>(kInOpenProject)},
      {"read_files", command<ReadFilesRequest, read_files_command>(kInOpenProject)},
      {"list_dir", command<ListFolderRequest, list_dir_command>(kInOpenProject)},
      {"list_directories", command<ListFolderRequest, list_dir_command>(kInOpenProject)},
      {"list_files", command<NoRemoteArguments, list_files_command>(kInOpenProject)},
      {"terminal_read", command<TerminalSessionRequest, terminal_read_command>(kInOpenProject)},
      {"terminal_input", command<TerminalInputRequest, terminal_input_command>(kInOpenProject)},
      {"terminal_stop", command<TerminalSessionRequest, terminal_stop_command>(kInOpenProject)},
      {"command_cancel", command<CommandCancelRequest, command_cancel>()},
      {"workspace_brain_reset_cache", command<NoRemoteArguments, brain_reset_cache_command>(kInOpenProject)},
      {"workspace_brain_get_thread", command<ChatThreadRequest, brain_get_thread_command>(kInOpenProject)},
      {"workspace_brain_load_feed", command<ChatThreadRequest, brain_load_feed_command>(kInOpenProject)},
      {"workspace_brain_load_state", command<NoRemoteArguments, brain_load_state_command>(kInOpenProject)},
      {"workspace_brain_save_state", command<BrainStateSaveRequest, brain_save_state_command>(kInOpenProject)},
      {"workspace_brain_upsert_thread", command<UpsertThreadArgs, brain_upsert_thread_command>(kInOpenProject)},
      {"gateway_action", command<NoRemoteArguments, gateway_action>()},
      {"llm_settings_get", command<NoRemoteArguments, llm_settings_get>()},
      {"host_chat_turn_start", command<HostChatTurnStartRequest, host_chat_turn_start_command>()},
      {"host_chat_turn_stop", command<TurnStopRequest, host_chat_turn_stop_command>()},
      {"host_turn_reply", command<TurnReplyRequest, host_turn_reply_command>()},
      {"list_recent_workspaces", command<NoRemoteArguments, list_recent_workspaces_command>()},
      {"desk_open_folder", command<DeskFolderRequest, desk_open_folder_command>()},
      {"desk_attach", command<DeskFolderRequest, desk_open_folder_command>()},
  };
  return table;
}

}  // namespace

runtime::Task<GatewayCommandResult> dispatch_remote_command(const RemoteRequest& request, InflightRegistry& inflight) {
  const auto& table = command_table();
  auto entry = table.find(request.command.type);
  if (entry == table.end()) co_return gateway_error_result("Unknown command type: " + request.command.type);
  if (entry->second.needs_open_project && !window_has_open_project(request.app, request.target_window)) {
    co_return gateway_error_result(std::string(kNoOpenProject));
  }
  co_return co_await entry->second.handler(request, inflight);
}

std::vector<records::PageCommand> remote_command_requests() {
  std::vector<records::PageCommand> out;
  for (const auto& [type, entry] : command_table()) {
    out.push_back(records::PageCommand{type, entry.request(), std::nullopt, false});
  }
  return out;
}

}  // namespace quorvex::gateway::remote
