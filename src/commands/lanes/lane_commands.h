#pragma once
// The synchronous chat-lane commands: a window's desk chat, side chats and
// split-view columns, the chats' folder bindings, and the generating lanes.
// Each runs the lane operation on its request and, on success only,
// announces the change to every window.

#include "records/chat_lane_records.h"
#include "records/command_request_records.h"
#include "records/lane_id.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

void chat_lane_unseat_side(shell::InvokeCall& call, const records::SeatSideChatRequest& request);
void chat_lane_seat_side(shell::InvokeCall& call, const records::SeatSideChatRequest& request);
void chat_lane_snapshot(shell::InvokeCall& call);
void chat_lane_promote(shell::InvokeCall& call, const records::PromoteRequest& request);
void chat_lane_set_desk(shell::InvokeCall& call, const records::SetDeskRequest& request);
void chat_lane_generating(shell::InvokeCall& call);
void chat_lane_is_generating(shell::InvokeCall& call, const records::LaneId& lane);
void chat_lane_detach(shell::InvokeCall& call, const records::DetachFolderRequest& request);
void chat_lane_attach(shell::InvokeCall& call, const records::AttachFolderRequest& request);
void chat_lane_binding(shell::InvokeCall& call, const records::ChatLaneBindingRequest& request);
void chat_lane_adopt_folder(shell::InvokeCall& call, const records::AdoptFolderRequest& request);
void chat_lane_bind(shell::InvokeCall& call, const records::BindChatRequest& request);
void column_focus(shell::InvokeCall& call, const records::ColumnChatRequest& request);
void column_rotate(shell::InvokeCall& call, const records::ColumnChatRequest& request);
void column_unseat(shell::InvokeCall& call, const records::ColumnChatRequest& request);

}  // namespace quorvex::commands
