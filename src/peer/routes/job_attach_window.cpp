#include "peer/routes/job_attach_window.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desk/window_folders.h"
#include "paths/same_path.h"
#include "peer/routes/job_window_request.h"
#include "peer/routes/turn_route_chats.h"
#include "runtime/timer.h"

namespace quorvex::peer {
namespace {

std::string window_text(const std::string& label, const std::string& what) {
  return "Quorvex window `" + label + "` " + what;
}

}  // namespace

std::optional<std::string> window_showing_folder(registry::WindowRouting& routing,
                                                 const ports::WindowDirectory& windows, lanes::ChatLaneHost& lanes,
                                                 const std::filesystem::path& folder) {
  std::vector<std::pair<std::string, std::string>> ready;
  if (auto guard = routing.ready.lock(); guard.ok()) ready.assign((*guard)->begin(), (*guard)->end());
  for (const auto& [label, root] : ready) {
    if (!windows.has_window(label)) continue;
    const std::string shown = desk::desk_folder_for_window(lanes, label).value_or(root);
    if (shown != registry::kNoWorkspaceMarker && paths::is_same_path(shown, folder)) return label;
  }
  return std::nullopt;
}

std::optional<std::string> named_attach_window(const Json& body) {
  if (std::string named = body_text(body, {"windowLabel"}); !named.empty()) return named;
  if (std::string named = body_text(body, {"window_label"}); !named.empty()) return named;
  return std::nullopt;
}

std::optional<std::string> pick_attach_window(const PeerServices& services, const Json& body,
                                              const std::string& folder) {
  if (auto named = named_attach_window(body)) return named;
  const tools::HostTurnWindows& windows = services.roduzazed->windows;
  if (auto shown = window_showing_folder(windows.dispatch.routing(), windows.windows, services.desk.lanes, folder)) {
    return shown;
  }
  return window_showing_folder(services, folder);
}

Result<std::string> open_attach_window(const PeerServices& services, const std::string& folder) {
  if (!services.coding_windows) {
    return Err("No Quorvex window shows `" + folder + "`, and Quorvex cannot open a window here.");
  }
  return services.coding_windows->open_coding_window(folder);
}

runtime::Task<std::optional<PeerReply>> await_window_showing(registry::WindowRouting& routing,
                                                             const ports::WindowDirectory& windows,
                                                             runtime::CancellationToken stop, std::string label,
                                                             std::string folder, WindowShowingWait wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait.deadline;
  for (;;) {
    if (stop.is_cancelled()) co_return peer_error(503, kPeerWentAway);
    if (!windows.has_window(label)) {
      co_return peer_error(502, window_text(label, "was closed before it opened `" + folder + "`."));
    }
    const std::optional<std::string> root = registry::host_turn_ready_root(routing, label);
    if (root && *root != registry::kNoWorkspaceMarker && paths::is_same_path(*root, folder)) co_return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) {
      co_return peer_error(504, window_text(label, "did not open `" + folder + "` within " +
                                                       std::to_string(wait.deadline.count()) + "ms."));
    }
    co_await runtime::sleep_for(wait.poll);
  }
}

}  // namespace quorvex::peer
