#include "commands/system/system_commands.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/call_state.h"
#include "commands/respond.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "shell/app.h"
#include "support/fatal.h"
#include "system/editors.h"
#include "system/program_launch.h"
#include "system/system_open.h"

namespace quorvex::commands {
namespace {

constexpr const char* kMicrophoneSettingsUnsupported =
    "Opening the microphone settings is not supported on this system.";

bool on_path(std::string_view name) { return system::command_exists_on_path(name); }

// The calling window's workspace root, when it has one.
std::vector<std::filesystem::path> calling_window_roots(shell::InvokeCall& call) {
  if (call.app == nullptr) fatal("command call without an application");
  auto registry = call.app->state().try_get<registry::AppRegistry>();
  if (registry == nullptr) return {};
  auto root = registry::require_window_workspace_root(*registry, call.window_label);
  if (!root.ok()) return {};
  return {*root};
}

}  // namespace

void open_external_url(shell::InvokeCall& call, const std::string& url) {
  respond_command_result(call, system::open_url_in_system_browser(url, system::launch_detached));
}

void reveal_in_file_manager(shell::InvokeCall& call, const std::string& path) {
  respond_command_result(call, system::reveal_in_file_explorer(path, system::launch_detached));
}

void open_path_in_terminal(shell::InvokeCall& call, const OpenPathInTerminalArgs& args) {
  auto directory = system::terminal_directory(args.path);
  if (reject_on_error(call, directory)) return;
  respond_command_result(call, system::launch_detached(system::terminal_launch_request(*directory, args.command)));
}

void open_path_with_system(shell::InvokeCall& call, const std::string& path) {
  respond_command_result(call,
                         system::open_path_with_system(path, calling_window_roots(call), system::launch_detached));
}

void clipboard_fs_paths(shell::InvokeCall& call) {
  // The clipboard is not read: the answer is always an empty path list.
  respond_command_result(call, Result<Json>(Json{{"paths", Json::array()}}));
}

void detect_preferred_editor(shell::InvokeCall& call) {
  respond_command_result(call, Result<std::optional<system::EditorCandidate>>(system::first_editor_on_path(
                                   system::detect_installed_editors(), on_path)));
}

void open_path_in_editor(shell::InvokeCall& call, const OpenPathInEditorArgs& args) {
  respond_command_result(call, system::open_path_in_editor(args.path, args.editor_id, on_path, system::launch_detached));
}

void open_microphone_settings(shell::InvokeCall& call) {
  // The desktop offers no common address for its privacy settings.
  respond_command_result(call, Status(Err(kMicrophoneSettingsUnsupported)));
}

}  // namespace quorvex::commands
