#include "commands/brain/brain_store_paths.h"

#include <optional>

#include "lanes/lane_reads.h"
#include "paths/brain_paths.h"

namespace quorvex::commands {
namespace fs = std::filesystem;

Result<fs::path> chat_brain_db_path(lanes::ChatLaneHost& lanes, std::string_view chat_id) {
  auto main_folder = [&lanes](std::string_view id) -> std::optional<std::string> {
    auto binding = lanes::binding_for_chat(lanes.lanes(), id);
    if (!binding) return std::nullopt;
    return binding->main.folder;
  };
  return paths::chat_brain_db_path(lanes.paths(), main_folder, chat_id);
}

Result<fs::path> folder_brain_db_path(const ports::AppPaths& app, std::string_view folder) {
  return paths::workspace_history_db_path_for_root(app, fs::path(std::string(folder)));
}

}  // namespace quorvex::commands
