#include "app/terminal_shutdown.h"

#include <memory>
#include <utility>

#include "agent/core/window_terminal_hosts.h"
#include "registry/app_registry.h"

namespace quorvex::app {

void stop_window_terminals(shell::App& app, const std::string& label) {
  auto hosts = app.state().try_get<tools::WindowTerminalHosts>();
  if (!hosts) return;
  std::shared_ptr<terminal::TerminalHost> host = hosts->take_window(label);
  if (!host) return;
  runtime::Runtime& runtime = app.runtime();
  // After the runtime stopped the task never starts: the host then goes with it, and a host stops
  // its sessions when it goes.
  runtime.spawn([&runtime, host = std::move(host)]() mutable -> runtime::Task<void> {
    auto stop = [host = std::move(host)] { tools::stop_every_session(*host); };
    co_await runtime.run_blocking(std::move(stop));
  });
}

void stop_all_terminals(shell::App& app) {
  auto hosts = app.state().try_get<tools::WindowTerminalHosts>();
  if (!hosts) return;
  for (const auto& host : hosts->take_all()) tools::stop_every_session(*host);
}

void stop_cli_wrapper_sessions(shell::App& app) {
  auto registry = app.state().try_get<registry::AppRegistry>();
  if (!registry) return;
  auto sessions = registry->lock_cli_wrapper_sessions();
  if (!sessions.ok()) return;
  terminal::TerminalHost& host = ***sessions;
  tools::stop_every_session(host);
}

}  // namespace quorvex::app
