#include "commands/terminal/terminal_jail.h"

#include <utility>

#include "support/text.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::commands {

Result<TerminalPlace> terminal_place(lanes::ChatLaneHost& lanes, const std::optional<std::string>& thread_id,
                                     const std::optional<std::string>& workspace_root_path,
                                     const std::vector<workspace::OpenFolder>& open_folders) {
  const std::string chat = thread_id ? trimmed(*thread_id) : std::string();
  if (!chat.empty()) {
    auto folder = workspace::bound_main_folder(lanes, chat);
    if (!folder.ok()) return Err(folder.error());
    auto binding = workspace::require_chat_binding(lanes, chat);
    if (!binding.ok()) return Err(binding.error());
    return TerminalPlace{std::move(folder).value(), std::move(binding).value()};
  }
  auto folder = workspace::require_canvas_folder(workspace_root_path, open_folders, true);
  if (!folder.ok()) return Err(folder.error());
  TerminalPlace place;
  place.cwd = *folder;
  place.binding.main = {folder->string(), true};
  return place;
}

paths::ShellPathVerdict judge_terminal_command(std::string_view command, const TerminalPlace& place,
                                               const std::filesystem::path& home) {
  // The policy starts the command in the binding's main folder, which is where it runs.
  return paths::check_shell_path_policy(command, place.binding, home);
}

Json jail_verdict_json(const paths::ShellPathVerdict& verdict) {
  using Kind = paths::ShellPathVerdict::Kind;
  switch (verdict.kind) {
    case Kind::Escape:
      return Json{{"kind", "deny"}, {"reason", verdict.error}};
    case Kind::ReadOnlyPaths:
      return Json{{"kind", "surface"}, {"paths", verdict.read_only_paths}};
    case Kind::Allowed:
      break;
  }
  return Json{{"kind", "allow"}};
}

}  // namespace quorvex::commands
