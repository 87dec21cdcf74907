#include "app/setup_hook.h"

#include <thread>

#include "app/background_tasks.h"
#include "app/cli_shim.h"
#include "app/install_id.h"
#include "app/menu_handler.h"
#include "app/process_slots.h"
#include "peer/peer_server.h"
#include "plugins/plugins.h"
#include "registry/window_registry.h"
#include "state/app_registry.h"
#include "state/chat_lane_host.h"
#include "state/gateway_controller.h"
#include "state/peer_controller.h"
#include "support/diag.h"

namespace quorvex::app {

Status setup_desktop_app(shell::App& app, const config::AppContext& context) {
  ProcessSlots& slots = process_slots();
  slots.main_thread.set(std::this_thread::get_id());

  auto& lanes = app.state().get<state::ChatLaneHost>();
  lanes.set_lane_app_handle(&app);
  // A desk change makes the window work on the desk chat's folder.
  lanes.set_window_watcher_starter([](shell::App& app, const std::string& label, const std::string& folder) -> Status {
    auto attached = registry::ensure_window_watcher(app.state().get<state::AppRegistry>(), label, folder);
    if (!attached.ok()) return Err(attached.error());
    return {};
  });

  app.state().manage(state::new_gateway_controller());

  auto peer = state::new_peer_controller();
  auto [stop_sender, stop_receiver] = runtime::make_watch<bool>(false);
  peer->set_stop_sender(std::move(stop_sender));
  app.state().manage(peer);
  peer::start_peer_server(app, peer, std::move(stop_receiver));

  if (auto executable = current_executable_path()) write_cli_shims(*executable);

  if (auto id = load_or_create_desktop_install_id(app); !id.ok()) {
    diag::line(diag::kDesktopInstall, id.error());
  }

  if (auto data = app.app_data_dir(); data.ok()) slots.agent_data_dir.set(*data);
  slots.app_handle.set(&app);

  start_capture_janitor(app);

  {
    auto windows = app.state().get<state::AppRegistry>().lock_windows_or_fatal();
    windows->insert_or_assign("main", state::WindowEntry{});
  }

  if (app.has_window("main")) (void)app.backend().set_background("main", shell::Rgba{11, 11, 10, 255});

  app.backend().set_menu(application_menus());
  return {};
}

}  // namespace quorvex::app
