#include "commands/lanes/lane_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "commands/core/call_state.h"
#include "commands/lanes/lane_saved_answer.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "desk/side_chats.h"
#include "lanes/folder_adoption.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_arrangement.h"
#include "lanes/lane_checks.h"
#include "lanes/lane_events.h"
#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "records/chat_lane_records.h"
#include "records/command_request_records.h"
#include "records/lane_id.h"
#include "shell/app.h"
#include "support/text.h"

namespace quorvex::commands {
namespace {

using lanes::WindowLayout;

shell::App& lane_app_of(shell::InvokeCall& call) { return *call.app; }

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

// The window's seated list as its open lanes announced it: one read and one text for the event and the answer.
void answer_seated_side(shell::InvokeCall& call, lanes::ChatLaneHost& host, Result<std::string> text) {
  if (reject_on_error(call, text)) return;
  resolve_once_lanes_saved(call.responder, host.lanes(), std::move(text).value());
}

void answer_binding(shell::InvokeCall& call, lanes::ChatLaneHost& host,
                    const Result<lanes::ChatBinding>& binding) {
  if (reject_on_error(call, binding)) return;
  lanes::emit_binding_changed(lane_host(lane_app_of(call)), binding->chat_id, binding->main.folder);
  respond_once_lanes_saved(call, host.lanes(), Result<OrderedJson>(binding_json(*binding)));
}

std::string bound_folder_of(lanes::ChatLaneHost& host, const std::string& chat_id) {
  if (chat_id.empty()) return {};
  auto binding = lanes::binding_for_chat(host.lanes(), chat_id);
  return binding ? binding->main.folder : std::string();
}

// A window that left split view as its chat was taken away keeps a chat of its own folder on the
// desk, as leaving split view by hand does.
class SplitLeaveWatch {
 public:
  SplitLeaveWatch(shell::InvokeCall& call, lanes::ChatLaneHost& host, const std::string& removed)
      : call_(call), host_(host), removed_(removed),
        was_split_(lanes::window_layout(host.lanes(), call.window_label) == WindowLayout::Columns),
        former_(lanes::window_columns(host.lanes(), call.window_label)) {}

  Status settle() {
    if (!was_split_ || lanes::window_layout(host_.lanes(), call_.window_label) == WindowLayout::Columns) return {};
    std::erase(former_, removed_);
    return desk::keep_desk_on_window_folder(desk_context(lane_app_of(call_)), call_.window_label, former_);
  }

 private:
  shell::InvokeCall& call_;
  lanes::ChatLaneHost& host_;
  std::string removed_;
  bool was_split_;
  std::vector<std::string> former_;
};

}  // namespace

void chat_lane_unseat_side(shell::InvokeCall& call, const records::SeatSideChatRequest& request) {
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  SplitLeaveWatch leave(call, host, trimmed(request.chat_id));
  if (reject_on_error(call, lanes::unseat_side_chat(host.lanes(), call.window_label, request.chat_id))) return;
  if (reject_on_error(call, leave.settle())) return;
  answer_seated_side(call, host, lanes::announce_window_desk(host, history_stores(lane_app_of(call)), call.window_label));
}

void chat_lane_seat_side(shell::InvokeCall& call, const records::SeatSideChatRequest& request) {
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  if (reject_on_error(call, lanes::seat_side_chat(host.lanes(), call.window_label, request.chat_id))) return;
  Json seated = lanes::seated_side_json_for_window(host.lanes(), call.window_label);
  Result<std::string> text = to_json_text(seated);
  lanes::emit_open_lanes_changed(lane_host(lane_app_of(call)), call.window_label, request.chat_id, true,
                                 std::move(seated));
  answer_seated_side(call, host, std::move(text));
}

void chat_lane_snapshot(shell::InvokeCall& call) {
  auto* host = host_or_reject(call);
  if (host != nullptr) respond_command_result(call, Result<OrderedJson>(view_json(call, *host)));
}

void chat_lane_promote(shell::InvokeCall& call, const records::PromoteRequest& request) {
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  auto& app = lane_app_of(call);
  auto promoted = lanes::promote_chat_to_desk(host.lanes(), call.window_label, request.chat_id);
  if (reject_on_error(call, promoted)) return;
  lanes::emit_desk_chat_changed(lane_host(app), history_stores(app), call.window_label, promoted->chat_id,
                                promoted->folder);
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

void chat_lane_set_desk(shell::InvokeCall& call, const records::SetDeskRequest& request) {
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  auto& app = lane_app_of(call);
  auto desk = lanes::set_desk_chat(host.lanes(), call.window_label, request.chat_id);
  if (reject_on_error(call, desk)) return;
  const std::string chat = desk->value_or(std::string());
  const std::string folder = bound_folder_of(host, chat);
  lanes::emit_desk_chat_changed(lane_host(app), history_stores(app), call.window_label, chat, folder);
  lanes::emit_open_lanes_changed(lane_host(app), call.window_label, chat, desk->has_value());
  if (!folder.empty() && lanes::window_layout(host.lanes(), call.window_label) == WindowLayout::Classic) {
    if (reject_on_error(call, lanes::ensure_window_watcher(host, call.window_label, folder))) return;
  }
  lanes::emit_window_view_changed(lane_host(app), call.window_label);
  respond_once_lanes_saved(call, host.lanes(), Result<OrderedJson>(lanes::to_json(lanes::WindowDesk{*desk})));
}

void chat_lane_generating(shell::InvokeCall& call) {
  auto* host = host_or_reject(call);
  if (host == nullptr) return;
  OrderedJson lanes_json = OrderedJson::array();
  for (const auto& chat : lanes::generating_lanes(host->lanes())) lanes_json.push_back(lanes::lane_id_json(chat));
  respond_command_result(call, Result<OrderedJson>(std::move(lanes_json)));
}

void chat_lane_is_generating(shell::InvokeCall& call, const records::LaneId& lane) {
  const std::string& chat = std::get<records::LaneChat>(lane).chat_id;
  auto* host = host_or_reject(call);
  if (host == nullptr) return;
  respond_command_result(call, Result<bool>(lanes::is_lane_generating(host->lanes(), chat)));
}

void chat_lane_detach(shell::InvokeCall& call, const records::DetachFolderRequest& request) {
  auto* host = host_or_reject(call);
  if (host == nullptr) return;
  answer_binding(call, *host, lanes::detach_chat_folder(host->lanes(), request.chat_id, request.folder));
}

void chat_lane_attach(shell::InvokeCall& call, const records::AttachFolderRequest& request) {
  auto* host = host_or_reject(call);
  if (host == nullptr) return;
  answer_binding(
      call, *host,
      lanes::attach_chat_folder(host->lanes(), request.chat_id, request.folder, request.is_writable));
}

void chat_lane_bind(shell::InvokeCall& call, const records::BindChatRequest& request) {
  auto* host = host_or_reject(call);
  if (host == nullptr) return;
  answer_binding(call, *host, lanes::bind_chat_folder(host->lanes(), request.chat_id, request.folder));
}

void chat_lane_binding(shell::InvokeCall& call, const records::ChatLaneBindingRequest& request) {
  auto* host = host_or_reject(call);
  if (host == nullptr) return;
  auto binding = lanes::binding_for_chat(host->lanes(), request.chat_id);
  if (!binding) {
    respond_command_result(call, Result<OrderedJson>(OrderedJson(nullptr)));
    return;
  }
  respond_command_result(call, Result<OrderedJson>(binding_json(*binding)));
}

void chat_lane_adopt_folder(shell::InvokeCall& call, const records::AdoptFolderRequest& request) {
  auto* host = host_or_reject(call);
  if (host == nullptr) return;
  auto adopted = lanes::adopt_chat_folder(*host, history_stores(lane_app_of(call)), request.chat_id, request.folder);
  if (reject_on_error(call, adopted)) return;
  Result<OrderedJson> answer(adopted->binding ? binding_json(*adopted->binding) : OrderedJson(nullptr));
  if (!adopted->changed) {
    respond_command_result(call, answer);
    return;
  }
  respond_once_lanes_saved(call, host->lanes(), answer);
}

void column_focus(shell::InvokeCall& call, const records::ColumnChatRequest& request) {
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  if (reject_on_error(call, lanes::focus_window_column(host.lanes(), call.window_label, request.chat_id))) return;
  lanes::emit_window_view_changed(lane_host(lane_app_of(call)), call.window_label);
  answer_view(call, host);
}

void column_rotate(shell::InvokeCall& call, const records::ColumnChatRequest& request) {
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  if (reject_on_error(call, lanes::rotate_window_column(host.lanes(), call.window_label, request.chat_id))) {
    return;
  }
  lanes::emit_window_view_changed(lane_host(lane_app_of(call)), call.window_label);
  answer_view(call, host);
}

void column_unseat(shell::InvokeCall& call, const records::ColumnChatRequest& request) {
  auto* found = host_or_reject(call);
  if (found == nullptr) return;
  auto& host = *found;
  SplitLeaveWatch leave(call, host, trimmed(request.chat_id));
  if (reject_on_error(call, lanes::unseat_window_column(host.lanes(), call.window_label, request.chat_id))) {
    return;
  }
  if (reject_on_error(call, leave.settle())) return;
  (void)lanes::announce_window_desk(host, history_stores(lane_app_of(call)), call.window_label);
  answer_view(call, host);
}

}  // namespace quorvex::commands
