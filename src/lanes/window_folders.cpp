#include "lanes/window_folders.h"

#include <algorithm>

#include "lanes/lane_reads.h"

namespace quorvex::lanes {

std::vector<std::string> window_bound_folders(ChatLaneState& lanes, std::string_view label) {
  std::vector<std::string> chats;
  if (auto desk = desk_chat_for_window(lanes, label)) chats.push_back(*desk);
  for (auto& chat : seated_side_chats_for_window(lanes, label)) chats.push_back(std::move(chat));
  for (auto& chat : window_columns(lanes, label)) chats.push_back(std::move(chat));

  std::vector<std::string> folders;
  auto add = [&folders](const std::string& folder) {
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  };
  for (const std::string& chat : chats) {
    auto binding = binding_for_chat(lanes, chat);
    if (!binding) continue;
    add(binding->main.folder);
    for (const auto& attached : binding->attached) add(attached.folder);
  }
  return folders;
}

}  // namespace quorvex::lanes
