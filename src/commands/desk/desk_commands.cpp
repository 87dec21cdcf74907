#include "commands/desk/desk_commands.h"

#include <optional>
#include <string>

#include "commands/core/call_state.h"
#include "commands/lanes/lane_saved_answer.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "desk/desk_chats.h"
#include "desk/workspace_open.h"
#include "lanes/chat_lane_host.h"
#include "records/stored/workspace_requests.h"
#include "shell/app.h"

namespace quorvex::commands {
namespace {

template <class T>
Result<OrderedJson> as_json(const Result<T>& outcome) {
  if (!outcome.ok()) return Err(outcome.error());
  return desk::to_json(*outcome);
}

lanes::ChatLaneState& lanes_of(shell::InvokeCall& call) {
  return call.app->state().get<lanes::ChatLaneHost>().lanes();
}

}  // namespace

runtime::Task<void> desk_new_chat(shell::InvokeCall call) {
  auto opened =
      co_await desk::open_desk_chat(desk_context(*call.app), call.app->runtime(), call.window_label);
  respond_once_lanes_saved(call, lanes_of(call), as_json(opened));
}

runtime::Task<void> open_folder(shell::InvokeCall call) {
  auto picked = co_await desk::open_or_create_workspace(desk_context(*call.app), call.app->runtime(),
                                                        call.window_label);
  respond_command_result(call, as_json(picked));
}

void reveal_desk_folder(shell::InvokeCall& call) {
  respond_command_result(call, desk::reveal_chat_folder(desk_context(*call.app), call.window_label, ""));
}

void reveal_chat_folder(shell::InvokeCall& call, const std::optional<std::string>& chat_id) {
  respond_command_result(
      call, desk::reveal_chat_folder(desk_context(*call.app), call.window_label, chat_id.value_or(std::string())));
}

runtime::Task<void> desk_open_folder(shell::InvokeCall call, records::stored::DeskOpenFolderRequest request) {
  respond_once_lanes_saved(call, lanes_of(call),
                           as_json(desk::open_desk_folder(desk_context(*call.app), call.window_label, request.folder,
                                                          request.desk_chat_id)));
  co_return;
}

}  // namespace quorvex::commands
