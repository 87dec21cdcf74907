#include "gateway/remote/async_remote_commands.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "agent/chat_terminal/confinement/terminal_confinement.h"
#include "agent/core/window_terminal_hosts.h"
#include "lanes/chat_lane_host.h"
#include "paths/shell_path_policy.h"
#include "ports/app_paths.h"
#include "ports/event_sink.h"
#include "runtime/timer.h"
#include "shell/app.h"
#include "support/text.h"
#include "terminal/run_result.h"
#include "terminal/terminal_event_emitters.h"
#include "terminal/terminal_host.h"
#include "workspace/ai_file_policy.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::gateway::remote {

namespace {

using HostRef = std::shared_ptr<terminal::TerminalHost>;
using SessionRef = std::shared_ptr<terminal::TerminalSession>;

// How often a waiting command looks at its session's report slot.
constexpr std::chrono::milliseconds kSlotLook{25};
constexpr std::string_view kSessionStopped = "Terminal session was stopped.";

// A session a command started or found, on the host that holds it.
struct HeldSession {
  HostRef host;
  SessionRef session;
};

// Where a remote command line runs and the folders it may reach.
struct CommandPlace {
  std::filesystem::path cwd;
  records::ChatBinding binding;
};

// With a chat: its main bound folder, reaching its bound folders. Without: the named folder,
// which must be a writable folder open in the app, reaching only that folder. Reads the disk.
Result<CommandPlace> command_place(shell::App& app, const RemoteCommandContext& context) {
  auto scope = remote_folder_scope(app, context);
  if (!scope.ok()) return Err(scope.error());
  auto& lane_host = app.state().get<lanes::ChatLaneHost>();
  if (scope->thread_id && !trimmed(*scope->thread_id).empty()) {
    auto folder = workspace::bound_main_folder(lane_host, *scope->thread_id);
    if (!folder.ok()) return Err(folder.error());
    auto binding = workspace::require_chat_binding(lane_host, scope->thread_id);
    if (!binding.ok()) return Err(binding.error());
    return CommandPlace{std::move(folder).value(), std::move(binding).value()};
  }
  auto folder = workspace::require_canvas_folder(scope->workspace_root_path, scope->open_folders, true);
  if (!folder.ok()) return Err(folder.error());
  CommandPlace place;
  place.cwd = *folder;
  place.binding.main = {folder->string(), true};
  return place;
}

terminal::ReportSlot& slot_of(terminal::TerminalSession& session, TerminalWait which) {
  return which == TerminalWait::Boundary ? session.boundary_slot() : session.completion_slot();
}

// The JSON text of the next report the session posts to the slot. A slot that closes empty: the
// session was stopped, or the host's current report of it, or the session is gone.
runtime::Task<Result<std::string>> next_report(runtime::Runtime& runtime, HeldSession held, TerminalWait which) {
  terminal::ReportSlot& slot = slot_of(*held.session, which);
  for (;;) {
    if (auto report = slot.take()) co_return terminal::boundary_report_json(*report);
    if (slot.closed()) {
      if (held.session->status() == terminal::kStatusStopped) co_return Err(std::string(kSessionStopped));
      auto look = [host = held.host, id = held.session->id()] { return host->terminal_session_boundary(id); };
      auto current = co_await runtime.run_blocking(std::move(look));
      if (current) co_return terminal::boundary_report_json(*current);
      co_return Err(std::string(terminal::kSessionNotFound));
    }
    co_await runtime::sleep_for(kSlotLook);
  }
}

// The report as the answer, or "cancelled" once the token is cancelled first.
runtime::Task<GatewayCommandResult> report_or_cancelled(runtime::Runtime& runtime, runtime::CancellationToken token,
                                                        HeldSession held, TerminalWait which) {
  auto report = next_report(runtime, std::move(held), which);
  std::optional<Result<std::string>> waited = co_await runtime::until_cancelled(token, std::move(report));
  if (!waited) co_return gateway_error_result(std::string(kCancelled));
  if (!waited->ok()) co_return gateway_error_result(waited->error());
  co_return gateway_done_result(std::move(*waited).value());
}

// Hands the session's new output to the callback now and then every interval, until it is
// cancelled. A look that fails is skipped.
runtime::Task<void> pump_command_output(runtime::Runtime& runtime, HostRef host, std::string session_id,
                                        OutputCallback output) {
  for (;;) {
    std::optional<std::string> text;
    try {
      auto take = [host, session_id] { return host->take_new_terminal_output(session_id); };
      text = co_await runtime.run_blocking(std::move(take));
    } catch (const boost::system::system_error&) {
      throw;  // the pump was ended
    } catch (const std::exception&) {
      text.reset();
    }
    if (text && !text->empty()) output(std::move(*text));
    co_await runtime::sleep_for(kOutputPumpInterval);
  }
}

// The work's result; the pump runs beside it and is ended (and awaited) once the work is done.
runtime::Task<GatewayCommandResult> while_pumping(runtime::Task<GatewayCommandResult> work,
                                                  runtime::Task<void> pump) {
  namespace asio = boost::asio;
  auto executor = co_await asio::this_coro::executor;
  auto group = asio::experimental::make_parallel_group(asio::co_spawn(executor, std::move(work), asio::deferred),
                                                       asio::co_spawn(executor, std::move(pump), asio::deferred));
  auto [order, work_error, result, pump_error] =
      co_await group.async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  (void)order;
  (void)pump_error;
  if (work_error) std::rethrow_exception(work_error);
  co_return std::move(result);
}

// Stops the session on its host; the outcome is dropped. Blocking.
InflightRegistry::SessionStop stop_of(HostRef host, std::string session_id) {
  return [host = std::move(host), session_id = std::move(session_id)] {
    (void)host->stop_session(session_id, std::nullopt);
  };
}

// Checks the command line against the folders of its place and starts it in a session of the
// window's terminal, telling the window of its boundary and completion like its own sessions.
Result<HeldSession> start_session(shell::App& app, const RemoteCommandContext& context, const std::string& label,
                                  const std::string& command) {
  auto& state = app.state();
  auto hosts = state.try_get<tools::WindowTerminalHosts>();
  if (!hosts) return Err(std::string(kNoTerminalHosts));
  const ports::AppPaths& paths = state.get<ports::AppPaths>();
  auto place = command_place(app, context);
  if (!place.ok()) return Err(place.error());
  // A chat's command reaches its bound folders; a command on a named folder (no chat) only that folder.
  const paths::ShellPathVerdict verdict =
      place->binding.chat_id.empty() ? paths::check_tunnel_shell_path_policy(command, place->cwd, paths.home)
                                     : paths::check_shell_path_policy(command, place->binding, paths.home);
  if (verdict.kind == paths::ShellPathVerdict::Kind::Escape) return Err(verdict.error);

  HostRef host = hosts->host_for(label);
  terminal::TerminalLaunchOptions options;
  // The kernel holds the command to what the check above decided.
  tools::confine_to_chat(options, place->binding, paths, state.try_get<workspace::AiFilePolicyMemory>().get());
  auto sink = state.try_get<ports::EventSink>();
  auto started = host->start_terminal_session(
      command, place->cwd, options,
      terminal::emit_window_terminal_packet(sink, label, std::string(terminal::kTerminalBoundaryEvent)),
      terminal::emit_window_terminal_packet(sink, label, std::string(terminal::kTerminalCompletionEvent)));
  if (!started.ok()) return Err(started.error());
  tools::announce_unconfined_terminal(*host, sink, label);
  SessionRef session = host->find_session(started->session_id);
  if (!session) return Err(std::string(terminal::kSessionNotFound));
  return HeldSession{std::move(host), std::move(session)};
}

// The session of the window's terminal, by its id as given.
Result<HeldSession> find_window_session(shell::App& app, const std::string& label, const std::string& session_id) {
  auto hosts = app.state().try_get<tools::WindowTerminalHosts>();
  if (!hosts) return Err(std::string(kNoTerminalHosts));
  HostRef host = hosts->find(label);
  if (!host) return Err(std::string(terminal::kSessionNotFound));
  SessionRef session = host->find_session(session_id);
  if (!session) return Err(std::string(terminal::kSessionNotFound));
  return HeldSession{std::move(host), std::move(session)};
}

// A blocking step's failure as its text.
template <class T, class Job>
runtime::Task<Result<T>> blocking_step(runtime::Runtime& runtime, Job job) {
  try {
    co_return co_await runtime.run_blocking(std::move(job));
  } catch (const boost::system::system_error&) {
    throw;  // the task itself was cancelled
  } catch (const std::exception& error) {
    co_return Err(std::string(error.what()));
  }
}

}  // namespace

runtime::Task<GatewayCommandResult> execute_remote_command(const RemoteRequest& request, InflightRegistry& inflight,
                                                           OutputCallback output) {
  shell::App& app = request.app;
  Result<ExecuteRequest> asked = read_remote_request<ExecuteRequest>(request.payload());
  if (!asked.ok()) co_return gateway_error_result(asked.error());
  if (!window_has_open_project(app, request.target_window)) co_return gateway_error_result(std::string(kNoOpenProject));

  auto start = [&app, context = request.context, label = request.target_window, command = asked->command] {
    return start_session(app, context, label, command);
  };
  Result<HeldSession> held = co_await blocking_step<HeldSession>(app.runtime(), std::move(start));
  if (!held.ok()) co_return gateway_error_result(held.error());

  const std::string session_id = held->session->id();
  runtime::CancellationToken token = inflight.file(request.command.message_id, stop_of(held->host, session_id));
  auto completion = report_or_cancelled(app.runtime(), token, held.value(), TerminalWait::Completion);
  auto pump = pump_command_output(app.runtime(), held->host, session_id, std::move(output));
  GatewayCommandResult result = co_await while_pumping(std::move(completion), std::move(pump));
  inflight.finish(request.command.message_id);
  co_return result;
}

runtime::Task<GatewayCommandResult> await_remote_terminal(const RemoteRequest& request, InflightRegistry& inflight,
                                                          TerminalWait which) {
  shell::App& app = request.app;
  if (!window_has_open_project(app, request.target_window)) co_return gateway_error_result(std::string(kNoOpenProject));
  Result<TerminalSessionRequest> asked = read_remote_request<TerminalSessionRequest>(request.payload());
  if (!asked.ok()) co_return gateway_error_result(asked.error());
  const std::string& session_id = asked->session_id;

  auto find = [&app, label = request.target_window, id = session_id] { return find_window_session(app, label, id); };
  Result<HeldSession> held = co_await blocking_step<HeldSession>(app.runtime(), std::move(find));
  if (!held.ok()) co_return gateway_error_result(held.error());

  runtime::CancellationToken token = inflight.file(request.command.message_id, stop_of(held->host, session_id));
  GatewayCommandResult result = co_await report_or_cancelled(app.runtime(), token, held.value(), which);
  inflight.finish(request.command.message_id);
  co_return result;
}

}  // namespace quorvex::gateway::remote
