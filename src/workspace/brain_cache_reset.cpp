#include "workspace/brain_cache_reset.h"

#include "registry/window_registry.h"

namespace quorvex::workspace {

Status reset_window_brain_cache(brain::HistoryStores& stores, registry::AppRegistry& registry,
                                const std::string& label) {
  auto folder = registry::window_brain_cache_path(registry, label);
  if (!folder.ok()) return Err(folder);
  stores.close_within(*folder);
  return registry::reset_label_brain_cache(registry, label);
}

}  // namespace quorvex::workspace
