#include "gateway/remote/sync_dispatch.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "gateway/remote/brain_remote_commands.h"
#include "gateway/remote/desk_remote_commands.h"
#include "gateway/remote/file_remote_commands.h"
#include "gateway/remote/host_turn_remote_commands.h"
#include "gateway/remote/inflight_registry.h"
#include "gateway/remote/listing_remote_commands.h"
#include "gateway/remote/settings_remote_commands.h"
#include "gateway/remote/terminal_remote_commands.h"
#include "shell/app.h"

namespace quorvex::gateway::remote {

namespace {

constexpr const char* kGatewayActionEvent = "gateway://action";

using Handler = std::function<runtime::Task<GatewayCommandResult>(const RemoteRequest&, InflightRegistry&)>;

// A command that first needs a folder open in its target window.
struct Entry {
  Handler handler;
  bool needs_open_project = false;
};

template <runtime::Task<GatewayCommandResult> (*Command)(const RemoteRequest&)>
runtime::Task<GatewayCommandResult> plain(const RemoteRequest& request, InflightRegistry&) {
  co_return co_await Command(request);
}

runtime::Task<GatewayCommandResult> ping(const RemoteRequest&, InflightRegistry&) {
  co_return new_gateway_result("pong", "");
}

template <const char* Type>
runtime::Task<GatewayCommandResult> async_only(const RemoteRequest&, InflightRegistry&) {
  co_return gateway_error_result(std::string(Type) + " must use the async gateway handler");
}
constexpr char kExecute[] = "execute";
constexpr char kAwaitCompletion[] = "terminal_await_completion";
constexpr char kAwaitBoundary[] = "terminal_await_boundary";

runtime::Task<GatewayCommandResult> command_cancel(const RemoteRequest& request, InflightRegistry& inflight) {
  // An empty camelCase id is refused, never replaced by the other spelling.
  auto id = payload_text(request.payload(), {"cancelMessageId"});
  if (!id) id = payload_text(request.payload(), {"cancel_message_id"});
  if (!id || id->empty()) co_return gateway_error_result("cancelMessageId is required");
  if (inflight.cancel(*id)) co_return gateway_done_result("cancelled");
  co_return gateway_done_result("no matching in-flight command");
}

runtime::Task<GatewayCommandResult> gateway_action(const RemoteRequest& request, InflightRegistry&) {
  (void)request.app.emit(kGatewayActionEvent, request.payload());
  co_return gateway_done_result("gateway action dispatched");
}

runtime::Task<GatewayCommandResult> llm_settings_get(const RemoteRequest& request, InflightRegistry&) {
  co_return llm_settings_get_command(request);
}

// Every command that touches the files, listings or brain store of a folder, and the terminal
// commands, act only on a window that has a project open.
const std::map<std::string, Entry, std::less<>>& command_table() {
  static const std::map<std::string, Entry, std::less<>> table = {
      {"ping", {ping}},
      {"execute", {async_only<kExecute>}},
      {"terminal_await_completion", {async_only<kAwaitCompletion>}},
      {"terminal_await_boundary", {async_only<kAwaitBoundary>}},
      {"file_change_check", {plain<file_change_check_command>, true}},
      {"file_put", {plain<file_put_command>, true}},
      {"delete_file", {plain<delete_file_command>, true}},
      {"read_files", {plain<read_files_command>, true}},
      {"list_dir", {plain<list_dir_command>, true}},
      {"list_directories", {plain<list_dir_command>, true}},
      {"list_files", {plain<list_files_command>, true}},
      {"terminal_read", {plain<terminal_read_command>, true}},
      {"terminal_input", {plain<terminal_input_command>, true}},
      {"terminal_stop", {plain<terminal_stop_command>, true}},
      {"command_cancel", {command_cancel}},
      {"workspace_brain_reset_cache", {plain<brain_reset_cache_command>, true}},
      {"workspace_brain_get_thread", {plain<brain_get_thread_command>, true}},
      {"workspace_brain_load_feed", {plain<brain_load_feed_command>, true}},
      {"workspace_brain_load_state", {plain<brain_load_state_command>, true}},
      {"workspace_brain_save_state", {plain<brain_save_state_command>, true}},
      {"workspace_brain_upsert_thread", {plain<brain_upsert_thread_command>, true}},
      {"gateway_action", {gateway_action}},
      {"llm_settings_get", {llm_settings_get}},
      {"host_chat_turn_start", {plain<host_chat_turn_start_command>}},
      {"host_chat_turn_stop", {plain<host_chat_turn_stop_command>}},
      {"host_turn_reply", {plain<host_turn_reply_command>}},
      {"list_recent_workspaces", {plain<list_recent_workspaces_command>}},
      {"desk_open_folder", {plain<desk_open_folder_command>}},
      {"desk_attach", {plain<desk_open_folder_command>}},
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

}  // namespace quorvex::gateway::remote
