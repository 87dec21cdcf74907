#include "commands/lanes/lane_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "brain/brain_open.h"
#include "brain/thread_load.h"
#include "commands/args.h"
#include "commands/call_state.h"
#include "commands/lanes/lane_saved_answer.h"
#include "commands/respond.h"
#include "commands/service_context.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_arrangement.h"
#include "lanes/lane_checks.h"
#include "lanes/lane_events.h"
#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "paths/brain_paths.h"
#include "records/chat_lane_records.h"
#include "records/command_request_records.h"
#include "records/lane_id.h"
#include "shell/app.h"
#include "support/text.h"

namespace quorvex::commands {
namespace {

using lanes::WindowLayout;

shell::App& app_of(shell::InvokeCall& call) { return *call.app; }

// The registered host; without one the call is answered with an error.
lanes::ChatLaneHost* host_or_reject(shell::InvokeCall& call) {
  auto host = take_state<lanes::ChatLaneHost>(call, "host");
  if (reject_on_error(call, host)) return nullptr;
  return host->get();  // the registry keeps it alive for the application's life
}

OrderedJson binding_json(const lanes::ChatBinding& binding) { return lanes::to_json(binding); }

OrderedJson view_json(shell::InvokeCall& call, lanes::ChatLaneHost& host) {
  return lanes::to_json(lanes::window_view_for(host.lanes(), call.window_label));
}

// The answers of the commands below that change the lanes go once the change is saved.
void answer_view(shell::InvokeCall& call, lanes::ChatLaneHost& host) {
  respond_once_lanes_saved(call, host.lanes(), Result<OrderedJson>(view_json(call, host)));
}

void answer_seated_side(shell::InvokeCall& call, lanes::ChatLaneHost& host) {
  respond_once_lanes_saved(
      call, host.lanes(),
      Result<std::vector<std::string>>(lanes::seated_side_chats_for_window(host.lanes(), call.window_label)));
}

void answer_binding(shell::InvokeCall& call, lanes::ChatLaneHost& host,
                    const Result<lanes::ChatBinding>& binding) {
  if (reject_on_error(call, binding)) return;
  lanes::emit_binding_changed(lane_host(app_of(call)), binding->chat_id, binding->main.folder);
  respond_once_lanes_saved(call, host.lanes(), Result<OrderedJson>(binding_json(*binding)));
}

std::string bound_folder_of(lanes::ChatLaneHost& host, const std::string& chat_id) {
  if (chat_id.empty()) return {};
  auto binding = lanes::binding_for_chat(host.lanes(), chat_id);
  return binding ? binding->main.folder : std::string();
}

// Whether the chat's thread in the brain of its current folder already has turns.
// Anything that cannot be read counts as no turns.
bool chat_has_turns(const ports::AppPaths& app, const std::optional<lanes::ChatBinding>& binding,
                    const std::string& chat_id) {
  std::optional<std::string> root;
  if (binding) root = binding->main.folder;
  auto path = paths::workspace_history_db_path(app, root);
  if (!path.ok()) return false;
  auto connection = brain::open_workspace_brain(*path);
  if (!connection.ok()) return false;
  auto thread = brain::load_thread_with_turns(*connection, chat_id);
  if (!thread.ok() || !thread->has_value()) return false;
  const Json& loaded = **thread;
  const auto turns = loaded.find("turns");
  return turns != loaded.end() && turns->is_array() && !turns->empty();
}

}  // namespace

void chat_lane_unseat_side(shell::InvokeCall& call) {
  auto request = read_arg<records::SeatSideChatRequest>(call, "request");
  if (reject_on_error(call, request)) return;
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  if (reject_on_error(call, lanes::unseat_side_chat(host.lanes(), call.window_label, request->chat_id))) return;
  lanes::announce_window_desk(host, call.window_label);
  answer_seated_side(call, host);
}

void chat_lane_seat_side(shell::InvokeCall& call) {
  auto request = read_arg<records::SeatSideChatRequest>(call, "request");
  if (reject_on_error(call, request)) return;
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  if (reject_on_error(call, lanes::seat_side_chat(host.lanes(), call.window_label, request->chat_id))) return;
  lanes::emit_open_lanes_changed(lane_host(app_of(call)), call.window_label, request->chat_id, true);
  answer_seated_side(call, host);
}

void chat_lane_snapshot(shell::InvokeCall& call) {
  auto* host = host_or_reject(call);
  if (host != nullptr) respond_command_result(call, Result<OrderedJson>(view_json(call, *host)));
}

void chat_lane_promote(shell::InvokeCall& call) {
  auto request = read_arg<records::PromoteRequest>(call, "request");
  if (reject_on_error(call, request)) return;
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  auto& app = app_of(call);
  auto promoted = lanes::promote_chat_to_desk(host.lanes(), call.window_label, request->chat_id);
  if (reject_on_error(call, promoted)) return;
  lanes::emit_desk_chat_changed(lane_host(app), call.window_label, promoted->chat_id, promoted->folder);
  lanes::emit_open_lanes_changed(lane_host(app), call.window_label, promoted->chat_id, true);
  if (lanes::window_layout(host.lanes(), call.window_label) == WindowLayout::Classic) {
    if (reject_on_error(call, lanes::ensure_window_watcher(host, call.window_label, promoted->folder))) {
      return;
    }
  }
  lanes::emit_window_view_changed(lane_host(app), call.window_label);
  OrderedJson answer = OrderedJson::object();
  answer["deskChatId"] = promoted->chat_id;
  answer["folder"] = promoted->folder;
  answer["binding"] = binding_json(promoted->binding);
  respond_once_lanes_saved(call, host.lanes(), Result<OrderedJson>(std::move(answer)));
}

void chat_lane_set_desk(shell::InvokeCall& call) {
  auto request = read_arg<records::SetDeskRequest>(call, "request");
  if (reject_on_error(call, request)) return;
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  auto& app = app_of(call);
  auto desk = lanes::set_desk_chat(host.lanes(), call.window_label, request->chat_id);
  if (reject_on_error(call, desk)) return;
  const std::string chat = desk->value_or(std::string());
  const std::string folder = bound_folder_of(host, chat);
  lanes::emit_desk_chat_changed(lane_host(app), call.window_label, chat, folder);
  lanes::emit_open_lanes_changed(lane_host(app), call.window_label, chat, desk->has_value());
  if (!folder.empty() && lanes::window_layout(host.lanes(), call.window_label) == WindowLayout::Classic) {
    if (reject_on_error(call, lanes::ensure_window_watcher(host, call.window_label, folder))) return;
  }
  lanes::emit_window_view_changed(lane_host(app), call.window_label);
  OrderedJson answer = OrderedJson::object();
  answer["deskChatId"] = desk->has_value() ? OrderedJson(**desk) : OrderedJson(nullptr);
  respond_once_lanes_saved(call, host.lanes(), Result<OrderedJson>(std::move(answer)));
}

void chat_lane_generating(shell::InvokeCall& call) {
  auto* host = host_or_reject(call);
  if (host == nullptr) return;
  OrderedJson lanes_json = OrderedJson::array();
  for (const auto& chat : lanes::generating_lanes(host->lanes())) lanes_json.push_back(lanes::lane_id_json(chat));
  respond_command_result(call, Result<OrderedJson>(std::move(lanes_json)));
}

void chat_lane_is_generating(shell::InvokeCall& call) {
  auto lane = read_arg<records::LaneId>(call, "lane");
  if (reject_on_error(call, lane)) return;
  const std::string& chat = std::get<records::LaneChat>(*lane).chat_id;
  auto* host = host_or_reject(call);
  if (host == nullptr) return;
  respond_command_result(call, Result<bool>(lanes::is_lane_generating(host->lanes(), chat)));
}

void chat_lane_detach(shell::InvokeCall& call) {
  auto request = read_arg<records::DetachFolderRequest>(call, "request");
  if (reject_on_error(call, request)) return;
  auto* host = host_or_reject(call);
  if (host == nullptr) return;
  answer_binding(call, *host, lanes::detach_chat_folder(host->lanes(), request->chat_id, request->folder));
}

void chat_lane_attach(shell::InvokeCall& call) {
  auto request = read_arg<records::AttachFolderRequest>(call, "request");
  if (reject_on_error(call, request)) return;
  auto* host = host_or_reject(call);
  if (host == nullptr) return;
  answer_binding(
      call, *host,
      lanes::attach_chat_folder(host->lanes(), request->chat_id, request->folder, request->is_writable));
}

void chat_lane_bind(shell::InvokeCall& call) {
  auto request = read_arg<records::BindChatRequest>(call, "request");
  if (reject_on_error(call, request)) return;
  auto* host = host_or_reject(call);
  if (host == nullptr) return;
  answer_binding(call, *host, lanes::bind_chat_folder(host->lanes(), request->chat_id, request->folder));
}

void chat_lane_binding(shell::InvokeCall& call) {
  auto request = read_arg<records::ChatLaneBindingRequest>(call, "request");
  if (reject_on_error(call, request)) return;
  auto* host = host_or_reject(call);
  if (host == nullptr) return;
  auto binding = lanes::binding_for_chat(host->lanes(), request->chat_id);
  if (!binding) {
    respond_command_result(call, Result<OrderedJson>(OrderedJson(nullptr)));
    return;
  }
  respond_command_result(call, Result<OrderedJson>(binding_json(*binding)));
}

void chat_lane_adopt_folder(shell::InvokeCall& call) {
  auto request = read_arg<records::AdoptFolderRequest>(call, "request");
  if (reject_on_error(call, request)) return;
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  auto& app = app_of(call);
  auto chat = lanes::require_chat_id(request->chat_id);
  if (reject_on_error(call, chat)) return;
  if (lanes::is_lane_generating(host.lanes(), *chat)) {
    call.responder.reject_message("Stop this chat before changing its folder.");
    return;
  }
  if (chat_has_turns(host.paths(), lanes::binding_for_chat(host.lanes(), *chat), *chat)) {
    call.responder.reject_message("This chat already has messages. Fork to use a different folder.");
    return;
  }
  // The new folder is checked before the old binding goes, so a refused folder leaves the chat as it was.
  std::optional<std::string> adopted;
  if (const std::string folder = trimmed(request->folder); !folder.empty()) {
    auto checked = lanes::require_chat_folder(folder, true);
    if (reject_on_error(call, checked)) return;
    adopted = std::move(checked).value();
  }
  const auto binding = lanes::binding_for_chat(host.lanes(), *chat);
  if (binding && adopted && lanes::is_same_path(binding->main.folder, *adopted)) {
    respond_command_result(call, Result<OrderedJson>(binding_json(*binding)));
    return;
  }
  if (binding) {
    if (reject_on_error(call, lanes::unbind_chat_folder(host.lanes(), *chat))) return;
  }
  if (!adopted) {
    lanes::emit_binding_changed(lane_host(app), *chat, "");
    respond_once_lanes_saved(call, host.lanes(), Result<OrderedJson>(OrderedJson(nullptr)));
    return;
  }
  answer_binding(call, host, lanes::bind_chat_to_folder(host.lanes(), *chat, *adopted));
}

void column_focus(shell::InvokeCall& call) {
  auto request = read_arg<records::ColumnChatRequest>(call, "request");
  if (reject_on_error(call, request)) return;
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  if (reject_on_error(call, lanes::focus_window_column(host.lanes(), call.window_label, request->chat_id))) return;
  lanes::emit_window_view_changed(lane_host(app_of(call)), call.window_label);
  answer_view(call, host);
}

void column_rotate(shell::InvokeCall& call) {
  auto request = read_arg<records::ColumnChatRequest>(call, "request");
  if (reject_on_error(call, request)) return;
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  if (reject_on_error(call, lanes::rotate_window_column(host.lanes(), call.window_label, request->chat_id))) {
    return;
  }
  lanes::emit_window_view_changed(lane_host(app_of(call)), call.window_label);
  answer_view(call, host);
}

void column_unseat(shell::InvokeCall& call) {
  auto request = read_arg<records::ColumnChatRequest>(call, "request");
  if (reject_on_error(call, request)) return;
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  if (reject_on_error(call, lanes::unseat_window_column(host.lanes(), call.window_label, request->chat_id))) {
    return;
  }
  lanes::announce_window_desk(host, call.window_label);
  answer_view(call, host);
}

}  // namespace quorvex::commands
