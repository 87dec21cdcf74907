#include "desk/window_folders.h"

namespace quorvex::desk {

std::optional<std::string> desk_folder_for_window(shell::App&, const std::string&) { return std::nullopt; }
std::optional<std::string> window_workspace_folder(shell::App&, const std::string&) { return std::nullopt; }
std::optional<std::string> thread_id_of(const Json&) { return std::nullopt; }

}  // namespace quorvex::desk
