#include "commands/terminal/terminal_commands.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "agent/chat_terminal/confinement/terminal_confinement.h"
#include "agent/core/window_terminal_hosts.h"
#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "commands/terminal/terminal_answers.h"
#include "commands/terminal/terminal_jail.h"
#include "commands/terminal/terminal_slot_wait.h"
#include "commands/terminal/window_launch_options.h"
#include "desk/window_listable_folders.h"
#include "lanes/chat_lane_host.h"
#include "ports/app_paths.h"
#include "ports/event_sink.h"
#include "registry/app_registry.h"
#include "shell/app.h"
#include "support/text.h"
#include "terminal/run_result.h"
#include "terminal/terminal_event_emitters.h"
#include "workspace/ai_file_policy.h"

namespace quorvex::commands {

namespace {

using HostRef = std::shared_ptr<terminal::TerminalHost>;

// The calling window's terminal host; null when the window never started a session.
Result<HostRef> existing_window_host(const shell::InvokeCall& call) {
  auto hosts = take_state<tools::WindowTerminalHosts>(call, "terminalHosts");
  if (!hosts.ok()) return Err(hosts.error());
  return (*hosts)->find(call.window_label);
}

// The JSON text the window is answered with for a session's report.
Result<std::string> report_text(const Result<terminal::BoundaryReport>& report) {
  if (!report.ok()) return Err(report.error());
  return terminal::boundary_report_json(report.value());
}

// Runs `work(host)` on the blocking pool with the calling window's host and answers its outcome;
// a window without a host answers "Terminal session was not found.".
template <class Work>
runtime::Task<void> answer_on_window_host(shell::InvokeCall call, Work work) {
  auto host = existing_window_host(call);
  if (reject_on_error(call, host)) co_return;
  if (!*host) {
    call.responder.reject_message(std::string(terminal::kSessionNotFound));
    co_return;
  }
  auto job = [host = std::move(host).value(), work = std::move(work)] { return work(*host); };
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(job)));
}

runtime::Task<void> await_slot(shell::InvokeCall call, std::string session_id, TerminalSlot which) {
  auto host = existing_window_host(call);
  if (reject_on_error(call, host)) co_return;
  if (!*host) {
    call.responder.reject_message(std::string(terminal::kSessionNotFound));
    co_return;
  }
  auto find = [host = *host, session_id] { return host->find_session(session_id); };
  std::shared_ptr<terminal::TerminalSession> session = co_await call.app->runtime().run_blocking(std::move(find));
  if (!session) {
    call.responder.reject_message(std::string(terminal::kSessionNotFound));
    co_return;
  }
  respond_command_result(call, co_await await_terminal_slot(call.app->runtime(), std::move(host).value(),
                                                            std::move(session), which, kTerminalAwaitBound));
}

// Where a window's command runs; without a chat the explicit folder must be one the application
// has open (gathering them reads the file system).
Result<TerminalPlace> place_of(lanes::ChatLaneHost& lanes, registry::AppRegistry& registry,
                               const std::optional<std::string>& thread_id,
                               const std::optional<std::string>& workspace_root_path) {
  std::vector<workspace::OpenFolder> open;
  const bool in_chat = thread_id && !trimmed(*thread_id).empty();
  if (!in_chat && workspace_root_path) open = desk::app_open_folders(lanes.lanes(), registry);
  return terminal_place(lanes, thread_id, workspace_root_path, open);
}

}  // namespace

runtime::Task<void> execute_command(shell::InvokeCall call, ExecuteCommandArgs args) {
  auto lanes = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (reject_on_error(call, lanes)) co_return;
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto paths = take_state<ports::AppPaths>(call, "paths");
  if (reject_on_error(call, paths)) co_return;
  auto hosts = take_state<tools::WindowTerminalHosts>(call, "terminalHosts");
  if (reject_on_error(call, hosts)) co_return;
  auto sink = take_state<ports::EventSink>(call, "events");
  if (reject_on_error(call, sink)) co_return;
  auto policies = take_state<workspace::AiFilePolicyMemory>(call, "aiFilePolicies");
  if (reject_on_error(call, policies)) co_return;

  auto job = [registry = std::move(registry).value(), lanes = std::move(lanes).value(), app = *paths,
              hosts = std::move(hosts).value(), sink = std::move(sink).value(), policies = std::move(policies).value(),
              label = call.window_label, args = std::move(args)]() -> Result<Json> {
    const std::filesystem::path& home = app->home;
    auto place = place_of(*lanes, *registry, args.thread_id, args.workspace_root_path);
    if (!place.ok()) return Err(place.error());
    // With a chat or without one, nothing runs that names a path outside the folders it may reach.
    const paths::ShellPathVerdict verdict = judge_terminal_command(args.command, *place, home);
    if (verdict.kind == paths::ShellPathVerdict::Kind::Escape) return Err(verdict.error);
    auto host = hosts->host_for(label);
    terminal::TerminalLaunchOptions options = window_launch_options(args.options);
    // The kernel holds the command to what the check above decided.
    tools::confine_to_chat(options, place->binding, *app, policies.get());
    auto started = host->start_terminal_session(
        args.command, place->cwd, options,
        terminal::emit_window_terminal_packet(sink, label, std::string(terminal::kTerminalBoundaryEvent)),
        terminal::emit_window_terminal_packet(sink, label, std::string(terminal::kTerminalCompletionEvent)));
    if (!started.ok()) return Err(started.error());
    tools::announce_unconfined_terminal(*host, sink, label);
    return terminal_started_json(TerminalStarted{started->session_id, started->status});
  };
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(job)));
}

runtime::Task<void> shell_jail_verdict(shell::InvokeCall call, ShellJailVerdictArgs args) {
  auto lanes = take_state<lanes::ChatLaneHost>(call, "lanes");
  if (reject_on_error(call, lanes)) co_return;
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto paths = take_state<ports::AppPaths>(call, "paths");
  if (reject_on_error(call, paths)) co_return;
  auto job = [registry = std::move(registry).value(), lanes = std::move(lanes).value(), home = (*paths)->home,
              args = std::move(args)]() -> Result<Json> {
    auto place = place_of(*lanes, *registry, args.thread_id, args.workspace_root_path);
    if (!place.ok()) return Err(place.error());
    return jail_verdict_json(judge_terminal_command(args.command, *place, home));
  };
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(job)));
}

runtime::Task<void> await_terminal_boundary(shell::InvokeCall call, std::string session_id) {
  return await_slot(std::move(call), std::move(session_id), TerminalSlot::Boundary);
}

runtime::Task<void> await_terminal_completion(shell::InvokeCall call, std::string session_id) {
  return await_slot(std::move(call), std::move(session_id), TerminalSlot::Completion);
}

runtime::Task<void> send_terminal_input(shell::InvokeCall call, SessionInputArgs args) {
  return answer_on_window_host(std::move(call), [args = std::move(args)](terminal::TerminalHost& host) {
    return report_text(host.send_terminal_input(args.session_id, args.input, std::nullopt));
  });
}

runtime::Task<void> list_terminal_sessions(shell::InvokeCall call) {
  auto host = existing_window_host(call);
  if (reject_on_error(call, host)) co_return;
  auto job = [host = std::move(host).value()]() -> Result<Json> {
    Json sessions = Json::array();
    if (!host) return sessions;
    for (const terminal::TerminalSessionSummary& session : host->list_chat_terminal_sessions("")) {
      sessions.push_back(terminal_listed_json(TerminalListed{session.session_id, session.status, session.command}));
    }
    return sessions;
  };
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(job)));
}

runtime::Task<void> stop_terminal_session(shell::InvokeCall call, std::string session_id) {
  return answer_on_window_host(std::move(call),
                               [session_id = std::move(session_id)](terminal::TerminalHost& host) {
                                 return report_text(host.stop_session(session_id, std::nullopt));
                               });
}

runtime::Task<void> read_terminal_session(shell::InvokeCall call, std::string session_id) {
  return answer_on_window_host(std::move(call),
                               [session_id = std::move(session_id)](terminal::TerminalHost& host) {
                                 return report_text(host.read_terminal_session(session_id));
                               });
}

}  // namespace quorvex::commands
