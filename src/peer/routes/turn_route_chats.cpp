#include "peer/routes/turn_route_chats.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "desk/desk_chats.h"
#include "desk/side_chats.h"
#include "desk/window_folders.h"
#include "paths/own_folders.h"
#include "paths/same_path.h"
#include "paths/workspace_root.h"
#include "registry/window_routing.h"
#include "support/text.h"

namespace quorvex::peer {
namespace {

constexpr const char* kMainWindow = "main";

std::vector<std::string> open_windows(const PeerServices& services) {
  return services.roduzazed->windows.windows.window_labels();
}

// The window that should show a new chat of the folder; none when no window is open.
std::optional<std::string> window_for_new_chat(const PeerServices& services, const std::string& folder) {
  if (auto showing = window_showing_folder(services, folder)) return showing;
  const std::vector<std::string> labels = open_windows(services);
  for (const std::string& label : labels) {
    if (label == kMainWindow) return label;
  }
  if (!labels.empty()) return labels.front();
  return std::nullopt;
}

}  // namespace

Result<std::string> check_peer_folder(const ports::AppPaths& app, std::string_view folder) {
  auto checked = paths::check_chat_folder(std::filesystem::path(trimmed(folder)), true);
  if (!checked.ok()) return Err(checked);
  if (Status open = paths::check_folder_for_outside_party(app, *checked); !open.ok()) return Err(open.error());
  return to_valid_utf8(checked->string());
}

std::optional<std::string> window_showing_folder(const PeerServices& services, const std::string& folder) {
  for (const std::string& label : open_windows(services)) {
    auto shown = desk::window_workspace_folder(services.desk, label);
    if (shown && !is_blank(*shown) && paths::is_same_path(std::filesystem::path(*shown), folder)) return label;
  }
  return std::nullopt;
}

Result<PeerChat> open_peer_side_chat(const PeerServices& services, const std::string& folder) {
  std::optional<std::string> label = window_for_new_chat(services, folder);
  if (!label) {
    auto made = desk::create_thread_for_folder(services.desk, folder);
    if (!made.ok()) return Err(made);
    return PeerChat{std::move(made->thread_id), std::move(made->folder), std::nullopt};
  }
  auto side = desk::open_side_chat(services.desk, *label, folder, desk::SideChatOrigin::Peer);
  if (!side.ok()) return Err(side);
  // The chat's turn asks this window for approvals and answers: it is the window that shows it.
  registry::bind_thread_window(services.desk.dispatch.routing(), side->thread_id, *label);
  return PeerChat{std::move(side->thread_id), folder, std::move(label)};
}

Result<PeerChat> create_peer_folder_chat(const PeerServices& services, const std::string& folder) {
  auto made = desk::create_thread_for_folder(services.desk, folder);
  if (!made.ok()) return Err(made);
  std::optional<std::string> label = window_showing_folder(services, made->folder);
  return PeerChat{std::move(made->thread_id), std::move(made->folder), std::move(label)};
}

}  // namespace quorvex::peer
