#pragma once
// The window's commands for desk chats and workspace folders: a new desk chat, opening a folder
// (picked, or named by the page for the desk), and showing the desk's or a chat's folder in the
// file manager.

#include <optional>
#include <string>

#include "records/stored/workspace_requests.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// Tasks: a window without a folder awaits the folder dialog.
runtime::Task<void> desk_new_chat(shell::InvokeCall call);  // vantor_desk_new_chat
runtime::Task<void> open_folder(shell::InvokeCall call);    // vantor_open_folder
void reveal_desk_folder(shell::InvokeCall& call);       // vantor_reveal_desk_folder
void reveal_chat_folder(shell::InvokeCall& call, const std::optional<std::string>& chat_id);     // vantor_reveal_chat_folder
runtime::Task<void> desk_open_folder(shell::InvokeCall call, records::stored::DeskOpenFolderRequest request);  // vantor_desk_open_folder

}  // namespace quorvex::commands
