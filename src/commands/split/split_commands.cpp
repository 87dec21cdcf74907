#include "commands/split/split_commands.h"

#include <string>

#include "commands/core/call_state.h"
#include "commands/lanes/lane_saved_answer.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "desk/side_chats.h"
#include "lanes/chat_lane_host.h"
#include "lanes/lane_arrangement.h"
#include "lanes/lane_events.h"
#include "lanes/lane_reads.h"
#include "records/command_request_records.h"
#include "shell/app.h"
#include "support/text.h"

namespace quorvex::commands {
namespace {

lanes::ChatLaneState& split_lanes_of(shell::InvokeCall& call) {
  return call.app->state().get<lanes::ChatLaneHost>().lanes();
}

// Answered once the lane changes are saved.
void split_answer_view(shell::InvokeCall& call, const Result<lanes::WindowLaneView>& view) {
  if (reject_on_error(call, view)) return;
  respond_once_lanes_saved(call, split_lanes_of(call), Result<OrderedJson>(lanes::to_json(*view)));
}

}  // namespace

void window_layout_set(shell::InvokeCall& call, const records::WindowLayoutRequest& request) {
  const bool split = ascii_lower(trim_white_space(request.layout)) == "columns";
  split_answer_view(call, desk::open_split_view(desk_context(*call.app), call.window_label, split));
}

void column_add(shell::InvokeCall& call) {
  shell::App& app = *call.app;
  auto& host = app.state().get<lanes::ChatLaneHost>();
  const std::string& label = call.window_label;
  if (lanes::window_layout(host.lanes(), label) != lanes::WindowLayout::Columns) {
    call.responder.reject_message("Add column requires split view.");
    return;
  }
  // The new column's chat works in the window's folder, as the desk's chat does.
  auto side = desk::open_window_side_chat(desk_context(app), label);
  if (reject_on_error(call, side)) return;
  // The side chat stays when it cannot become a column.
  if (reject_on_error(call, lanes::append_window_column(host.lanes(), label, side->thread_id))) return;
  lanes::emit_window_view_changed(lane_host(app), label);
  lanes::emit_open_lanes_changed(lane_host(app), label, side->thread_id, true);
  split_answer_view(call, lanes::window_view_for(host.lanes(), label));
}

void split_new_chat(shell::InvokeCall& call) {
  split_answer_view(call, desk::split_new_chat(desk_context(*call.app), call.window_label));
}

void side_chat_open(shell::InvokeCall& call) {
  auto opened = desk::open_window_side_chat(desk_context(*call.app), call.window_label);
  if (reject_on_error(call, opened)) return;
  respond_once_lanes_saved(call, split_lanes_of(call), Result<OrderedJson>(desk::to_json(*opened)));
}

}  // namespace quorvex::commands
