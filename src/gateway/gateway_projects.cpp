#include "gateway/gateway_projects.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "brain/thread_load.h"
#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "paths/brain_paths.h"
#include "support/text.h"

namespace quorvex::gateway {
namespace {

// What the folder's brain store holds of the chat's thread: its title (empty when none) and when it
// last changed (0 when unknown).
struct StoredThread {
  std::string title;
  double updated_at = 0;
};

StoredThread stored_thread(const ports::AppPaths& paths, brain::HistoryStores& stores, const std::string& folder,
                           const std::string& chat_id) {
  auto file = paths::workspace_history_db_path_for_root(paths, folder);
  if (!file.ok()) return {};
  std::error_code missing;
  if (!std::filesystem::is_regular_file(*file, missing)) return {};
  auto store = stores.open(*file);
  if (!store.ok()) return {};
  auto reader = (*store)->reader();
  if (!reader.ok()) return {};
  auto thread = brain::read_thread_row(*reader, chat_id);
  if (!thread.ok() || !*thread || !(*thread)->is_object()) return {};
  StoredThread stored;
  if (auto title = (*thread)->find("title"); title != (*thread)->end() && title->is_string()) {
    stored.title = trimmed(title->get<std::string>());
  }
  for (const char* key : {"updatedAt", "updated_at"}) {
    auto at = (*thread)->find(key);
    if (at != (*thread)->end() && at->is_number()) {
      stored.updated_at = at->get<double>();
      break;
    }
  }
  return stored;
}

struct ProjectList {
  lanes::ChatLaneHost& lanes;
  brain::HistoryStores& stores;
  std::vector<ports::GatewayProject> entries;
  std::set<std::string> listed;

  void push(const std::string& label, const std::string& raw_chat_id, const char* kind, bool active) {
    const std::string chat_id = trimmed(raw_chat_id);
    if (chat_id.empty() || listed.count(chat_id) != 0) return;
    auto binding = lanes::binding_for_chat(lanes.lanes(), chat_id);
    if (!binding) return;
    const std::string folder = trimmed(binding->main.folder);
    if (folder.empty()) return;
    listed.insert(chat_id);
    StoredThread stored = stored_thread(lanes.paths(), stores, folder, chat_id);
    std::string name = std::move(stored.title);
    if (name.empty()) name = folder_display_name(folder);
    entries.push_back(ports::GatewayProject{chat_id, label, std::move(name), folder, kind, active,
                                            lanes::is_lane_generating(lanes.lanes(), chat_id), stored.updated_at});
  }
};

}  // namespace

std::string folder_display_name(const std::string& folder) {
  std::string_view text(folder);
  while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.remove_suffix(1);
  if (const auto cut = text.find_last_of("/\\"); cut != std::string_view::npos) text.remove_prefix(cut + 1);
  const bool drive = text.size() == 2 && text[1] == ':';
  if (text.empty() || drive) return "Workspace";
  return std::string(text);
}

std::vector<ports::GatewayProject> list_gateway_projects(lanes::ChatLaneHost& lanes, const std::string& focused_label,
                                                         brain::HistoryStores& stores) {
  ProjectList list{lanes, stores};
  for (const auto& label : lanes::known_window_labels(lanes.lanes())) {
    if (auto desk = lanes::desk_chat_for_window(lanes.lanes(), label)) {
      list.push(label, *desk, "desk", label == focused_label);
    }
  }
  ProjectList sides{lanes, stores, {}, list.listed};
  for (const auto& label : lanes::known_window_labels(lanes.lanes())) {
    for (const auto& side : lanes::seated_side_chats_for_window(lanes.lanes(), label)) {
      sides.push(label, side, "side", false);
    }
  }
  // The desks first, then the side chats, the one that changed last first.
  std::stable_sort(sides.entries.begin(), sides.entries.end(),
                   [](const ports::GatewayProject& a, const ports::GatewayProject& b) { return a.updated_at > b.updated_at; });
  for (ports::GatewayProject& entry : sides.entries) list.entries.push_back(std::move(entry));
  return list.entries;
}

}  // namespace quorvex::gateway
