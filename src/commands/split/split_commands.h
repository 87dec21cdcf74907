#pragma once
// The synchronous commands of side chats and split view: switching the layout,
// adding a column, a new chat in the focused column and a new side chat.

#include "records/command_request_records.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

void window_layout_set(shell::InvokeCall& call, const records::WindowLayoutRequest& request);  // vantor_window_layout_set
void column_add(shell::InvokeCall& call);         // vantor_column_add
void split_new_chat(shell::InvokeCall& call);     // vantor_split_new_chat
void side_chat_open(shell::InvokeCall& call);     // vantor_side_chat_open

}  // namespace quorvex::commands
