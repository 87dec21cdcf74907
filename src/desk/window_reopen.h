#pragma once
// The workspace a window takes up again when the app starts: a window works on one folder at a
// time, and the folder it worked on when the app last ran is the one opened last (the head of the
// recent workspaces). It is taken up only while it can still be a workspace, and only when opening
// it changes no chat the window already shows: in split view the folder would bind the window's
// focused column, which must then be unbound or bound to that folder already. Taking it up attaches
// it to the window (watched, its files listed) as opening it does; the window then opens it.

#include <optional>
#include <string>

#include "lanes/chat_lane_host.h"
#include "ports/app_paths.h"

namespace quorvex::desk {

// The canonical root taken up, or none (no recent workspace, the last one is gone or cannot be a
// workspace, an unreadable list, a column bound elsewhere, or a watcher that cannot start). Reads the
// file system: a blocking-pool job.
std::optional<std::string> reopen_last_workspace(lanes::ChatLaneHost& host, const ports::AppPaths& paths,
                                                 const std::string& window_label);

}  // namespace quorvex::desk
