#pragma once
// Where a terminal command started from a window runs and how far it may reach. With a chat
// (a non-blank thread id) it starts in the chat's main bound folder and may reach the chat's
// bound folders; without one it starts in the explicit folder the window names and may reach
// only that folder. Every path the command line names, its `cd` targets and ".." included, is
// judged by the shell path policy at its real location.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lanes/chat_binding.h"
#include "lanes/chat_lane_host.h"
#include "paths/shell_path_policy.h"
#include "support/json.h"
#include "support/result.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::commands {

struct TerminalPlace {
  std::filesystem::path cwd;   // where the command starts
  lanes::ChatBinding binding;  // the folders it may reach
};

// With a thread id: "Chat `<id>` has no folder bind. Bind the chat before tool I/O." or "Chat
// `<id>` folder bind is not a directory: <folder>". Without: the explicit folder, which must be a
// writable one of `open_folders` (workspace::require_canvas_folder, with its texts).
Result<TerminalPlace> terminal_place(lanes::ChatLaneHost& lanes, const std::optional<std::string>& thread_id,
                                     const std::optional<std::string>& workspace_root_path,
                                     const std::vector<workspace::OpenFolder>& open_folders);

// The policy's verdict on the command line for the place.
paths::ShellPathVerdict judge_terminal_command(std::string_view command, const TerminalPlace& place,
                                               const std::filesystem::path& home);

// {"kind": "allow"}, {"kind": "deny", "reason"} or {"kind": "surface", "paths"}.
Json jail_verdict_json(const paths::ShellPathVerdict& verdict);

}  // namespace quorvex::commands
