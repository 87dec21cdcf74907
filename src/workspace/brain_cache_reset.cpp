#include "workspace/brain_cache_reset.h"

#include <filesystem>
#include <system_error>

#include "registry/window_registry.h"
#include "support/private_files.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;

Status reset_window_brain_cache(brain::HistoryStores& stores, registry::AppRegistry& registry,
                                const std::string& label) {
  auto folder = registry::window_brain_cache_path(registry, label);
  if (!folder.ok()) return Err(folder);
  stores.close_within(*folder);
  std::error_code error;
  if (fs::exists(fs::symlink_status(*folder, error))) {
    fs::remove_all(*folder, error);
    if (error) return Err(error.message());
  }
  return ensure_private_folder(*folder);
}

}  // namespace quorvex::workspace
