#include "app/workspace_window.h"

#include <algorithm>
#include <filesystem>

#include "app/run_events.h"
#include "desk/workspace_open.h"
#include "paths/workspace_root.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "shell/app.h"
#include "shell/window_config.h"
#include "support/uuid.h"
#include "records/record_json.h"

namespace quorvex::app {
namespace {

constexpr const char* kRegistryNotManaged = "The desktop registry is not available.";

}  // namespace

shell::WindowConfig workspace_window_config(const std::string& label) {
  shell::WindowConfig config;
  config.label = label;
  config.title = "Quorvex";
  config.page = "index.html";
  config.width = 1100;
  config.height = 780;
  config.min_width = 720;
  config.min_height = 480;
  config.background = shell::kBootBackground;
  return config;
}

std::string new_workspace_window_label() {
  std::string digits = new_uuid_v4();
  digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
  return kWorkspaceWindowLabelPrefix + digits;
}

Result<app::OpenedWorkspaceWindow> open_workspace_window(shell::App& app, const std::string& path) {
  auto root = paths::check_workspace_root(std::filesystem::path(path));
  if (!root.ok()) return Err(root.error());

  auto registry = app.state().try_get<registry::AppRegistry>();
  if (registry == nullptr) return Err(kRegistryNotManaged);

  const std::string label = new_workspace_window_label();
  {
    auto windows = registry->lock_windows();
    if (!windows.ok()) return Err(windows.error());
    (**windows)[label] = registry::WindowEntry{};
  }

  const shell::WindowConfig config = workspace_window_config(label);
  // Installed first, so that no event of the new window goes unhandled.
  app.set_window_event_handler(label, workspace_window_event_handler(label));
  if (auto built = app.create_window(config); !built.ok()) {
    app.set_window_event_handler(label, nullptr);
    return Err(built.error());
  }
  (void)app.backend().set_background(label, config.background);  // a failure leaves the built colour

  auto attached = registry::ensure_window_watcher(*registry, label, *root);
  if (!attached.ok()) return Err(attached.error());

  const Json payload = records::to_json_value(desk::OpenWorkspaceEvent{true, attached->root_path, label});
  if (auto emitted = app.emit(desk::kOpenWorkspaceEvent, payload); !emitted.ok()) return Err(emitted.error());

  if (auto presented = app.backend().present_window(label); !presented.ok()) return Err(presented.error());
  return app::OpenedWorkspaceWindow{label, std::move(attached).value()};
}

}  // namespace quorvex::app
