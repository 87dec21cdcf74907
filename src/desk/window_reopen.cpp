#include "desk/window_reopen.h"

#include "lanes/lane_checks.h"
#include "lanes/lane_events.h"
#include "lanes/lane_reads.h"
#include "paths/path_checks.h"
#include "registry/recent_workspaces.h"

namespace quorvex::desk {

std::optional<std::string> reopen_last_workspace(lanes::ChatLaneHost& host, const ports::AppPaths& paths,
                                                 const std::string& window_label) {
  lanes::ChatLaneState& lanes = host.lanes();
  auto recent = registry::load_recent_workspaces(paths);
  if (!recent.ok() || recent->empty()) return std::nullopt;
  auto root = paths::canonical_path_string(recent->front().path);
  if (!root.ok()) return std::nullopt;
  if (lanes::window_layout(lanes, window_label) == lanes::WindowLayout::Columns) {
    const auto column = lanes::focused_column_chat(lanes, window_label);
    if (!column) return std::nullopt;
    const auto binding = lanes::binding_for_chat(lanes, *column);
    if (binding && !lanes::is_same_path(binding->main.folder, *root)) return std::nullopt;
  }
  if (!lanes::ensure_window_watcher(host, window_label, *root).ok()) return std::nullopt;
  return std::move(root).value();
}

}  // namespace quorvex::desk
