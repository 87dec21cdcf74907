#include "lanes/lane_checks.h"

#include <algorithm>
#include <filesystem>

#include "support/text.h"

namespace quorvex::lanes {

Result<std::string> require_chat_id(std::string_view chat_id) {
  std::string id = trimmed(chat_id);
  if (id.empty()) return Err(kChatIdRequired);
  return id;
}

Result<std::string> require_folder_path(std::string_view folder) {
  std::string path = trimmed(folder);
  if (path.empty()) return Err(kFolderRequired);
  return path;
}

std::vector<std::string> normalize_column_chats(const std::vector<std::string>& chat_ids) {
  std::vector<std::string> kept;
  for (const auto& id : chat_ids) {
    std::string clean = trimmed(id);
    if (clean.empty() || std::find(kept.begin(), kept.end(), clean) != kept.end()) continue;
    kept.push_back(std::move(clean));
    if (kept.size() == kMaxColumns) break;
  }
  return kept;
}

bool is_local_surface(std::string_view surface) {
  const std::string_view clean = trim_white_space(surface);
  return clean == "local" || clean == "desktop";
}

}  // namespace quorvex::lanes
