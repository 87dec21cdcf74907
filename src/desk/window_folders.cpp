#include "desk/window_folders.h"

#include "desk/window_reopen.h"

#include "lanes/chat_lane_host.h"
#include "lanes/lane_reads.h"
#include "registry/app_registry.h"
#include "support/text.h"

namespace quorvex::desk {

std::optional<std::string> desk_folder_for_window(const DeskContext& ctx, const std::string& window_label) {
  return desk_folder_for_window(ctx.lanes, window_label);
}

std::optional<std::string> desk_folder_for_window(lanes::ChatLaneHost& host, const std::string& window_label) {
  auto& lanes = host.lanes();
  auto desk = lanes::desk_chat_for_window(lanes, window_label);
  if (!desk) return std::nullopt;
  auto binding = lanes::binding_for_chat(lanes, *desk);
  if (!binding) return std::nullopt;
  std::string folder = trimmed(binding->main.folder);
  if (folder.empty()) return std::nullopt;
  return folder;
}

std::optional<std::string> window_attached_folder(const DeskContext& ctx, const std::string& window_label) {
  auto windows = ctx.registry.lock_windows();
  if (!windows.ok()) return std::nullopt;
  const auto found = (*windows)->find(window_label);
  if (found == (*windows)->end() || !found->second.workspace_root) return std::nullopt;
  return to_valid_utf8(found->second.workspace_root->string());
}

std::optional<std::string> window_workspace_folder(const DeskContext& ctx, const std::string& window_label) {
  if (auto folder = desk_folder_for_window(ctx, window_label)) return folder;
  auto windows = ctx.registry.lock_windows();
  if (!windows.ok()) return std::nullopt;
  const auto& root = (**windows)[window_label].workspace_root;
  if (!root) return std::nullopt;
  return to_valid_utf8(root->string());
}

std::optional<std::string> window_folder_or_taken_up(const DeskContext& ctx, const std::string& window_label) {
  if (auto folder = window_workspace_folder(ctx, window_label)) return folder;
  return reopen_last_workspace(ctx.lanes, ctx.lanes.paths(), window_label);
}

std::optional<std::string> thread_id_of(const Json& thread) {
  if (!thread.is_object()) return std::nullopt;
  const auto id = thread.find("id");
  if (id == thread.end() || !id->is_string()) return std::nullopt;
  std::string text = trimmed(id->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace quorvex::desk
