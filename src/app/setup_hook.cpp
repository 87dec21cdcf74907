#include "app/setup_hook.h"

#include <thread>

#include "app/background_tasks.h"
#include "app/cli_shim.h"
#include "app/gateway_setup.h"
#include "app/menu_handler.h"
#include "app/private_app_folders.h"
#include "app/peer_event_publisher.h"
#include "app/peer_setup.h"
#include "app/process_slots.h"
#include "lanes/chat_lane_host.h"
#include "peer/core/peer_controller.h"
#include "peer/peer_server.h"
#include "plugins/plugins.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "support/diag.h"
#include "system/install_id.h"

namespace quorvex::app {

Status setup_desktop_app(shell::App& app, const app::AppContext& /*context*/) {
  ProcessSlots& slots = process_slots();
  slots.main_thread.set(std::this_thread::get_id());

  {
    const auto shell_data = app.app_data_dir();
    tighten_app_folders(app.state().get<ports::AppPaths>(),
                        shell_data.ok() ? std::optional<std::filesystem::path>(*shell_data) : std::nullopt);
  }

  auto& lanes = app.state().get<lanes::ChatLaneHost>();
  lanes.attach(app.state().try_get<ports::EventSink>(), &app.runtime());
  // A desk change makes the window work on the desk chat's folder.
  lanes.set_window_watcher_starter([&app](const std::string& label, const std::string& folder) -> Status {
    auto attached = registry::ensure_window_watcher(app.state().get<registry::AppRegistry>(), label, folder);
    if (!attached.ok()) return Err(attached.error());
    return {};
  });

  setup_gateway(app);

  const auto& paths = app.state().get<ports::AppPaths>();
  auto peer = peer::new_peer_controller(paths.config);
  runtime::CancellationToken peer_stop;
  peer->set_stop_signal(peer_stop);
  app.state().manage(peer);
  app.state().manage(peer_event_publisher(peer));
  peer::start_peer_server(app, peer_services(app), peer, peer_stop,
                          peer_server_options(app.state().get<ports::AppSettings>()));

  if (auto executable = program_to_start()) write_cli_shims(paths, *executable);

  if (auto id = app.state().get<system::InstallIdentity>().id(); !id.ok()) {
    diag::line(diag::kDesktopInstall, id.error());
  }

  if (auto data = app.app_data_dir(); data.ok()) slots.agent_data_dir.set(*data);
  slots.app_handle.set(&app);

  start_capture_janitor(app);

  {
    auto windows = app.state().get<registry::AppRegistry>().lock_windows_or_fatal();
    windows->insert_or_assign("main", registry::WindowEntry{});
  }

  if (app.has_window("main")) (void)app.backend().set_background("main", shell::Rgba{11, 11, 10, 255});

  app.backend().set_menu(application_menus());
  return {};
}

}  // namespace quorvex::app
