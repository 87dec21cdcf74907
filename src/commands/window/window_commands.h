#pragma once
// Commands of the calling window itself: its title and background (synchronous), its workspace
// state (a task: a window without a folder yet looks for the one it worked on when the app last
// ran), and the folder dialogs that answer a checked workspace folder (tasks that await the dialog).

#include <string>

#include "records/command_request_records.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

runtime::Task<void> get_workspace_state(shell::InvokeCall call);  // vantor_get_workspace_state
void set_window_background(shell::InvokeCall& call, const std::string& hex);  // vantor_set_window_background
void set_window_title(shell::InvokeCall& call, const std::string& title);  // vantor_set_window_title
runtime::Task<void> pick_workspace_folder(shell::InvokeCall call);  // vantor_pick_workspace_folder
runtime::Task<void> pick_folder_path(shell::InvokeCall call);       // vantor_pick_folder_path

}  // namespace quorvex::commands
