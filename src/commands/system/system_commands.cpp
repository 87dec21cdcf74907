#include "commands/system/system_commands.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "agent/chat_terminal/confinement/terminal_confinement.h"
#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "lanes/chat_lane_host.h"
#include "records/codec.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "shell/app.h"
#include "support/fatal.h"
#include "system/editors.h"
#include "system/program_launch.h"
#include "system/program_search.h"
#include "system/system_open.h"

namespace quorvex::commands {
namespace {

constexpr const char* kMicrophoneSettingsUnsupported =
    "Opening the microphone settings is not supported on this system.";

const ports::AppSettings& settings_of(shell::InvokeCall& call) {
  if (call.app == nullptr) fatal("command call without an application");
  return app_settings(*call.app);
}

// Every folder an agent may write: a program the app starts by its name (a file manager, an editor, a
// terminal) is never one an agent left there under that name, in a bound folder on the user's PATH.
std::vector<std::filesystem::path> agent_writable_of(shell::InvokeCall& call) {
  if (call.app == nullptr) fatal("command call without an application");
  auto lanes = call.app->state().try_get<lanes::ChatLaneHost>();
  if (lanes == nullptr) return {};
  return tools::agent_writable_folders(*lanes);
}

std::function<bool(std::string_view)> on_path_of(shell::InvokeCall& call) {
  // Without PATH no program is found by its name.
  const std::optional<std::string> search_path = settings_of(call).search_path;
  return [search_path, writable = agent_writable_of(call)](std::string_view name) {
    return search_path && system::find_program_outside(name, *search_path, writable).has_value();
  };
}

// Starts programs as system::launch_detached does, a program named without a folder taken from
// the settings' search path, outside every folder an agent may write; one found nowhere else is
// not started ("No such file or directory").
system::ProgramLauncher launcher_of(shell::InvokeCall& call) {
  const std::optional<std::string> search_path = settings_of(call).search_path;
  return [search_path, writable = agent_writable_of(call)](const system::LaunchRequest& request) -> Status {
    system::LaunchRequest located = request;
    if (search_path) {
      auto found = system::find_program_outside(request.program, *search_path, writable);
      // Started by its bare name, the program would be looked up on the process's whole PATH again.
      if (!found) return Err(std::string(std::strerror(ENOENT)));
      located.program = found->string();
    }
    return system::launch_detached(located);
  };
}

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
  respond_command_result(call, system::open_url_in_system_browser(url, launcher_of(call)));
}

void reveal_in_file_manager(shell::InvokeCall& call, const std::string& path) {
  respond_command_result(call, system::reveal_in_file_explorer(path, calling_window_roots(call), launcher_of(call)));
}

void open_path_in_terminal(shell::InvokeCall& call, const OpenPathInTerminalArgs& args) {
  auto directory = system::terminal_directory(args.path);
  if (reject_on_error(call, directory)) return;
  const ports::AppSettings& settings = settings_of(call);
  const system::LaunchRequest request = system::terminal_launch_request(*directory, args.command, settings.terminal);
  if (!settings.search_path ||
      !system::find_program_outside(request.program, *settings.search_path, agent_writable_of(call))) {
    respond_command_result(call, Status(Err(system::missing_terminal_text(request.program, settings.terminal))));
    return;
  }
  respond_command_result(call, launcher_of(call)(request));
}

void open_path_with_system(shell::InvokeCall& call, const std::string& path) {
  respond_command_result(call, system::open_path_with_system(path, calling_window_roots(call), launcher_of(call)));
}

const records::RecordDescription<ClipboardPaths>& describe(records::Tag<ClipboardPaths>) {
  static const auto description =
      records::RecordDescription<ClipboardPaths>("ClipboardPaths").required("paths", &ClipboardPaths::paths);
  return description;
}

void clipboard_fs_paths(shell::InvokeCall& call) {
  // The clipboard is not read: the answer is always an empty path list.
  respond_command_result(call, Result<Json>(Json{{"paths", Json::array()}}));
}

void detect_preferred_editor(shell::InvokeCall& call) {
  respond_command_result(call, Result<std::optional<system::EditorCandidate>>(system::first_editor_on_path(
                                   system::detect_installed_editors(), on_path_of(call))));
}

void open_path_in_editor(shell::InvokeCall& call, const OpenPathInEditorArgs& args) {
  respond_command_result(call,
                         system::open_path_in_editor(args.path, calling_window_roots(call), args.editor_id,
                                                                     on_path_of(call), launcher_of(call)));
}

void open_microphone_settings(shell::InvokeCall& call) {
  // The desktop offers no common address for its privacy settings.
  respond_command_result(call, Status(Err(kMicrophoneSettingsUnsupported)));
}

}  // namespace quorvex::commands
