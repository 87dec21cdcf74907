#pragma once
// The synchronous chat-lane commands: a window's desk chat, side chats and
// split-view columns, the chats' folder bindings, and the generating lanes.
// Each reads its request, runs the lane operation and, on success only,
// announces the change to every window.

#include "shell/invoke_call.h"

namespace quorvex::commands {

void chat_lane_unseat_side(shell::InvokeCall& call);   // vantor_chat_lane_unseat_side
void chat_lane_seat_side(shell::InvokeCall& call);     // vantor_chat_lane_seat_side
void chat_lane_snapshot(shell::InvokeCall& call);      // vantor_chat_lane_snapshot
void chat_lane_promote(shell::InvokeCall& call);       // vantor_chat_lane_promote
void chat_lane_set_desk(shell::InvokeCall& call);      // vantor_chat_lane_set_desk
void chat_lane_generating(shell::InvokeCall& call);    // vantor_chat_lane_generating
void chat_lane_is_generating(shell::InvokeCall& call); // vantor_chat_lane_is_generating
void chat_lane_detach(shell::InvokeCall& call);        // vantor_chat_lane_detach
void chat_lane_attach(shell::InvokeCall& call);        // vantor_chat_lane_attach
void chat_lane_binding(shell::InvokeCall& call);       // vantor_chat_lane_binding
void chat_lane_adopt_folder(shell::InvokeCall& call);  // vantor_chat_lane_adopt_folder
void chat_lane_bind(shell::InvokeCall& call);          // vantor_chat_lane_bind
void column_focus(shell::InvokeCall& call);            // vantor_column_focus
void column_rotate(shell::InvokeCall& call);           // vantor_column_rotate
void column_unseat(shell::InvokeCall& call);           // vantor_column_unseat

}  // namespace quorvex::commands
