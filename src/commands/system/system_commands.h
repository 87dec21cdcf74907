#pragma once
// Synchronous commands that reach the rest of the desktop: the system's handlers for addresses and
// files, the file manager, a terminal in a folder, code editors, and the clipboard. Programs are
// started by argument vectors and never waited for.

#include <string>

#include <vector>

#include "commands/requests/system_requests.h"
#include "records/description.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// What `vantor_clipboard_fs_paths` answers: the paths of files on the clipboard.
struct ClipboardPaths {
  std::vector<std::string> paths;
};
const records::RecordDescription<ClipboardPaths>& describe(records::Tag<ClipboardPaths>);

void open_external_url(shell::InvokeCall& call, const std::string& url);       // vantor_open_external_url
void reveal_in_file_manager(shell::InvokeCall& call, const std::string& path);    // vantor_reveal_in_file_manager
void open_path_in_terminal(shell::InvokeCall& call, const OpenPathInTerminalArgs& args);     // vantor_open_path_in_terminal
void open_path_with_system(shell::InvokeCall& call, const std::string& path);     // vantor_open_path_with_system
void clipboard_fs_paths(shell::InvokeCall& call);        // vantor_clipboard_fs_paths
void detect_preferred_editor(shell::InvokeCall& call);   // vantor_detect_preferred_editor
void open_path_in_editor(shell::InvokeCall& call, const OpenPathInEditorArgs& args);     // vantor_open_path_in_editor
void open_microphone_settings(shell::InvokeCall& call);  // vantor_open_microphone_settings

}  // namespace quorvex::commands
