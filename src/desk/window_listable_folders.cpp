#include "desk/window_listable_folders.h"

#include <algorithm>
#include <optional>

#include "lanes/lane_reads.h"
#include "paths/path_jail.h"
#include "paths/workspace_root.h"
#include "registry/window_registry.h"

namespace quorvex::desk {
namespace fs = std::filesystem;

namespace {

void add_folder(std::vector<fs::path>& folders, const fs::path& folder) {
  auto checked = paths::check_workspace_root(folder);
  if (!checked.ok()) return;
  if (std::find(folders.begin(), folders.end(), *checked) == folders.end()) folders.push_back(*checked);
}

// The window's chats: its desk chat, its seated side chats and its split-view columns.
std::vector<std::string> window_chats(lanes::ChatLaneState& lanes, std::string_view label) {
  std::vector<std::string> chats = seated_side_chats_for_window(lanes, label);
  for (std::string& column : window_columns(lanes, label)) chats.push_back(std::move(column));
  if (auto desk = desk_chat_for_window(lanes, label)) chats.push_back(std::move(*desk));
  return chats;
}

void add_open_folder(std::vector<workspace::OpenFolder>& folders, const fs::path& folder, bool writable) {
  auto checked = paths::check_workspace_root(folder);
  if (!checked.ok()) return;
  for (workspace::OpenFolder& known : folders) {
    if (known.real != *checked) continue;
    known.writable = known.writable || writable;
    return;
  }
  folders.push_back({*checked, writable});
}

}  // namespace

std::vector<workspace::OpenFolder> app_open_folders(lanes::ChatLaneState& lanes, registry::AppRegistry& registry) {
  std::vector<workspace::OpenFolder> folders;
  for (const fs::path& root : registry::open_workspace_roots(registry)) add_open_folder(folders, root, true);
  for (const lanes::ChatBinding& binding : all_chat_bindings(lanes)) {
    add_open_folder(folders, binding.main.folder, binding.main.is_writable);
    for (const lanes::BoundFolder& attached : binding.attached) {
      add_open_folder(folders, attached.folder, attached.is_writable);
    }
  }
  return folders;
}

std::vector<fs::path> window_listable_folders(lanes::ChatLaneState& lanes, registry::AppRegistry& registry,
                                              const std::string& label) {
  std::vector<fs::path> folders;
  for (const std::string& chat : window_chats(lanes, label)) {
    const std::optional<lanes::ChatBinding> binding = binding_for_chat(lanes, chat);
    if (!binding) continue;
    add_folder(folders, binding->main.folder);
    for (const lanes::BoundFolder& attached : binding->attached) add_folder(folders, attached.folder);
  }
  // The workspace the window has open, also while no chat of the window is bound to it.
  if (auto root = registry::require_window_workspace_root(registry, label); root.ok()) {
    add_folder(folders, *root);
  }
  return folders;
}

Result<fs::path> require_window_listable_folder(lanes::ChatLaneState& lanes, registry::AppRegistry& registry,
                                                const std::string& label, std::string_view folder) {
  const Err refused(std::string(kFolderNotOpenInWindow) + std::string(folder));
  const fs::path named{std::string(folder)};
  if (named.native().find('\0') != std::string::npos || !named.is_absolute()) return refused;
  const std::optional<fs::path> real = paths::resolve_real_path(named);
  if (!real) return refused;
  const std::vector<fs::path> folders = window_listable_folders(lanes, registry, label);
  const bool listable = std::any_of(folders.begin(), folders.end(), [&](const fs::path& open) {
    return paths::path_is_within(open, *real);
  });
  if (!listable) return refused;
  return *real;
}

}  // namespace quorvex::desk
