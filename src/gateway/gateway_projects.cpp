#include "gateway/gateway_projects.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "brain/thread_load.h"
#include "lanes/lane_reads.h"
#include "paths/brain_paths.h"
#include "support/text.h"

namespace quorvex::gateway {
namespace {

// The stored title of the chat's thread in the folder's brain store; empty when there is none.
std::string stored_title(const ports::AppPaths& paths, brain::HistoryStores& stores, const std::string& folder,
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
  auto title = (*thread)->find("title");
  if (title == (*thread)->end() || !title->is_string()) return {};
  return trimmed(title->get<std::string>());
}

struct ProjectList {
  lanes::ChatLaneHost& lanes;
  brain::HistoryStores& stores;
  Json entries = Json::array();
  std::set<std::string> listed;

  void push(const std::string& label, const std::string& raw_chat_id, const char* kind, bool active) {
    const std::string chat_id = trimmed(raw_chat_id);
    if (chat_id.empty() || listed.count(chat_id) != 0) return;
    auto binding = lanes::binding_for_chat(lanes.lanes(), chat_id);
    if (!binding) return;
    const std::string folder = trimmed(binding->main.folder);
    if (folder.empty()) return;
    listed.insert(chat_id);
    std::string name = stored_title(lanes.paths(), stores, folder, chat_id);
    if (name.empty()) name = folder_display_name(folder);
    Json entry = Json::object();
    entry["id"] = chat_id;
    entry["chatId"] = chat_id;
    entry["windowLabel"] = label;
    entry["name"] = name;
    entry["path"] = folder;
    entry["kind"] = kind;
    entry["active"] = active;
    entries.push_back(std::move(entry));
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

Json list_gateway_projects(lanes::ChatLaneHost& lanes, const std::string& focused_label, brain::HistoryStores& stores) {
  ProjectList list{lanes, stores};
  for (const auto& label : lanes::known_window_labels(lanes.lanes())) {
    if (auto desk = lanes::desk_chat_for_window(lanes.lanes(), label)) {
      list.push(label, *desk, "desk", label == focused_label);
    }
    for (const auto& side : lanes::seated_side_chats_for_window(lanes.lanes(), label)) {
      list.push(label, side, "side", false);
    }
  }
  return list.entries;
}

}  // namespace quorvex::gateway
