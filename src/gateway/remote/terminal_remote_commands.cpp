#include "gateway/remote/terminal_remote_commands.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <boost/system/system_error.hpp>

#include "agent/core/window_terminal_hosts.h"
#include "gateway/remote/async_remote_commands.h"
#include "shell/app.h"
#include "terminal/run_result.h"
#include "terminal/terminal_host.h"

namespace quorvex::gateway::remote {

namespace {

using HostRef = std::shared_ptr<terminal::TerminalHost>;

// Runs `operation(host, session id)` on the blocking pool with the target window's terminal host
// and answers its report's JSON text, as the window's own terminal commands answer it.
template <class Operation>
runtime::Task<GatewayCommandResult> on_window_host(const RemoteRequest& request, std::string session_id,
                                                   Operation operation) {
  auto hosts = request.app.state().try_get<tools::WindowTerminalHosts>();
  if (!hosts) co_return gateway_error_result(std::string(kNoTerminalHosts));
  HostRef host = hosts->find(request.target_window);
  if (!host) co_return gateway_error_result(std::string(terminal::kSessionNotFound));

  auto job = [host = std::move(host), id = std::move(session_id), operation = std::move(operation)]() -> Result<std::string> {
    Result<terminal::BoundaryReport> report = operation(*host, id);
    if (!report.ok()) return Err(report.error());
    return terminal::boundary_report_json(report.value());
  };
  Result<std::string> answer = Err(std::string());
  try {
    answer = co_await request.app.runtime().run_blocking(std::move(job));
  } catch (const boost::system::system_error&) {
    throw;  // the task itself was cancelled
  } catch (const std::exception& error) {
    answer = Err(std::string(error.what()));
  }
  if (!answer.ok()) co_return gateway_error_result(answer.error());
  co_return gateway_done_result(std::move(answer).value());
}

}  // namespace

runtime::Task<GatewayCommandResult> terminal_read_command(const RemoteRequest& request,
                                                          const TerminalSessionRequest& asked) {
  return on_window_host(request, asked.session_id, [](terminal::TerminalHost& host, const std::string& id) {
    return host.read_terminal_session(id);
  });
}

runtime::Task<GatewayCommandResult> terminal_input_command(const RemoteRequest& request,
                                                           const TerminalInputRequest& asked) {
  return on_window_host(request, asked.session_id, [input = asked.input](terminal::TerminalHost& host, const std::string& id) {
    return host.send_terminal_input(id, input, std::nullopt);
  });
}

runtime::Task<GatewayCommandResult> terminal_stop_command(const RemoteRequest& request,
                                                          const TerminalSessionRequest& asked) {
  return on_window_host(request, asked.session_id, [](terminal::TerminalHost& host, const std::string& id) {
    return host.stop_session(id, std::nullopt);
  });
}

}  // namespace quorvex::gateway::remote
