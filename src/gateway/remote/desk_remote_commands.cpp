#include "gateway/remote/desk_remote_commands.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "brain/history_stores.h"
#include "desk/desk_chats.h"
#include "desk/desk_context.h"
#include "gateway/remote/remote_blocking.h"
#include "gateway/remote/remote_replies.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_reads.h"
#include "paths/own_folders.h"
#include "ports/app_paths.h"
#include "ports/dialogs.h"
#include "ports/event_sink.h"
#include "records/record_json.h"
#include "registry/app_registry.h"
#include "registry/host_turn_dispatch.h"
#include "registry/recent_workspaces.h"
#include "shell/app.h"
#include "support/text.h"

namespace quorvex::gateway::remote {
namespace fs = std::filesystem;

namespace {

constexpr const char* kNoLiveChat = "Open that folder on the phone: the desktop has no live chat to attach.";
constexpr const char* kNoWindowToOpen = "No Quorvex window is available to open that folder.";

desk::DeskContext desk_context(shell::App& app) {
  auto& state = app.state();
  return desk::DeskContext{state.get<lanes::ChatLaneHost>(), state.get<registry::AppRegistry>(),
                           state.get<turn::HostTurnDispatch>(), state.get<ports::EventSink>(),
                           state.get<ports::Dialogs>(), state.get<brain::HistoryStores>()};
}

// The folder's last component; "Workspace" when it has none.
std::string folder_name(const std::string& folder) {
  std::string name = fs::path(folder).lexically_normal().filename().string();
  if (name.empty()) name = fs::path(folder).lexically_normal().parent_path().filename().string();
  return name.empty() ? std::string("Workspace") : to_valid_utf8(name);
}

Json desk_reply_extra(const std::string& chat_id, const std::string& folder, const std::string& window_label,
                      const char* kind) {
  return records::to_json_value(
      DeskFolderReply{chat_id, chat_id, folder, folder, folder_name(folder), window_label, std::string(kind)});
}

}  // namespace

runtime::Task<GatewayCommandResult> desk_open_folder_command(const RemoteRequest& request,
                                                             const DeskFolderRequest& asked) {
  auto work = [&request, &chat_id = asked.desk_chat_id, &folder = asked.folder]() -> GatewayCommandResult {
    shell::App& app = request.app;
    auto& lanes = app.state().get<lanes::ChatLaneHost>().lanes();

    if (chat_id) {
      if (auto window = lanes::window_for_chat(lanes, *chat_id)) {
        std::string bound;
        if (auto binding = lanes::binding_for_chat(lanes, *chat_id); binding && !trimmed(binding->main.folder).empty()) {
          bound = binding->main.folder;
        } else {
          bound = folder.value_or(std::string());
        }
        const bool is_desk = lanes::desk_chat_for_window(lanes, *window) == trimmed(*chat_id);
        return gateway_done_result("attached", desk_reply_extra(*chat_id, bound, *window, is_desk ? "desk" : "side"));
      }
    }
    if (!folder) return gateway_error_result(kNoLiveChat);
    if (!app.has_window(request.target_window)) return gateway_error_result(kNoWindowToOpen);
    // The same folder check a chat's binding makes, before any thread or store is made for it.
    auto checked = lanes::require_chat_folder(*folder, true);
    if (!checked.ok()) return error_of(checked);
    // A phone opens project folders, never the home folder or the application's own.
    if (Status open = paths::check_folder_for_outside_party(app.state().get<ports::AppPaths>(), *checked); !open.ok()) {
      return error_of(open);
    }
    auto opened = desk::open_desk_folder(desk_context(app), request.target_window, *checked,
                                         chat_id.value_or(std::string()));
    if (!opened.ok()) return error_of(opened);
    return gateway_done_result(
        "opened", desk_reply_extra(opened->desk_chat_id, opened->folder, request.target_window, "desk"));
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

runtime::Task<GatewayCommandResult> list_recent_workspaces_command(const RemoteRequest& request) {
  auto work = [&request]() -> GatewayCommandResult {
    auto recents = registry::recent_workspaces_value(request.app.state().get<ports::AppPaths>());
    if (!recents.ok()) return error_of(recents);
    return gateway_done_result("recent workspaces", Json{{"recents", std::move(recents).value()}});
  };
  co_return co_await answer_off_thread(request.app, std::move(work));
}

}  // namespace quorvex::gateway::remote
