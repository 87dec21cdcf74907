#include "commands/terminal/cli_wrapper_commands.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "ports/event_sink.h"
#include "registry/app_registry.h"
#include "shell/app.h"
#include "support/json.h"
#include "support/text.h"
#include "terminal/run_result.h"
#include "terminal/terminal_host.h"

namespace quorvex::commands {

namespace {

constexpr const char* kCliWrapperOutputEvent = "cli-wrapper:output";

using RegistryRef = std::shared_ptr<registry::AppRegistry>;

// The job that runs `work` on the wrapper sessions with their lock held for its whole length.
template <class Work>
auto locked_sessions_job(RegistryRef registry, Work work) {
  return [registry = std::move(registry), work = std::move(work)]() -> Result<std::string> {
    auto sessions = registry->lock_cli_wrapper_sessions();
    if (!sessions.ok()) return Err(sessions.error());
    terminal::TerminalHost& host = ***sessions;
    return work(host);
  };
}

// Runs `work` on the locked wrapper sessions on the blocking pool and answers its outcome.
template <class Work>
runtime::Task<void> answer_on_sessions(shell::InvokeCall call, Work work) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto job = locked_sessions_job(std::move(registry).value(), std::move(work));
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(job)));
}

// The session's result document as the JSON text the window is answered with.
Result<std::string> result_document(const Result<terminal::BoundaryReport>& report) {
  if (!report.ok()) return Err(report.error());
  return terminal::boundary_report_json(report.value());
}

// Where a session starts: the window's folder as written when it names one, else the application's.
Result<std::filesystem::path> start_folder(const std::optional<std::string>& cwd,
                                           const registry::AppRegistry& registry) {
  if (cwd && !is_blank(*cwd)) return std::filesystem::path(*cwd);
  return registry.process_folder();
}

}  // namespace

runtime::Task<void> start_cli_wrapper(shell::InvokeCall call, StartCliWrapperArgs args) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto folder = start_folder(args.cwd, **registry);
  if (reject_on_error(call, folder)) co_return;
  auto start = [command = std::move(args.command), folder = std::move(folder).value()](
                   terminal::TerminalHost& sessions) { return sessions.start_cli_wrapper_session(command, folder); };
  auto job = locked_sessions_job(std::move(registry).value(), std::move(start));
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(job)));
}

runtime::Task<void> pump_cli_wrapper(shell::InvokeCall call, std::string session_id) {
  auto registry = take_state<registry::AppRegistry>(call, "registry");
  if (reject_on_error(call, registry)) co_return;
  auto sink = take_state<ports::EventSink>(call, "events");
  if (reject_on_error(call, sink)) co_return;
  // The event leaves with the sessions still locked, so the windows see the output in its order.
  auto take = [sink = std::move(sink).value(), label = call.window_label,
               session_id = std::move(session_id)](terminal::TerminalHost& sessions) -> Result<std::string> {
    std::string text = sessions.take_new_terminal_output(session_id).value_or("");
    if (!is_blank(text)) {
      (void)sink->emit_to(label, kCliWrapperOutputEvent, Json{{"sessionId", session_id}, {"text", text}});
    }
    return text;
  };
  auto job = locked_sessions_job(std::move(registry).value(), std::move(take));
  respond_command_result(call, co_await call.app->runtime().run_blocking(std::move(job)));
}

runtime::Task<void> send_cli_wrapper_input(shell::InvokeCall call, SessionInputArgs args) {
  auto send = [args = std::move(args)](terminal::TerminalHost& sessions) {
    return result_document(sessions.send_terminal_input(args.session_id, args.input, std::nullopt));
  };
  return answer_on_sessions(std::move(call), std::move(send));
}

runtime::Task<void> stop_cli_wrapper(shell::InvokeCall call, std::string session_id) {
  auto stop = [session_id = std::move(session_id)](terminal::TerminalHost& sessions) {
    return result_document(sessions.stop_session(session_id, std::nullopt));
  };
  return answer_on_sessions(std::move(call), std::move(stop));
}

runtime::Task<void> read_cli_wrapper(shell::InvokeCall call, std::string session_id) {
  auto read = [session_id = std::move(session_id)](terminal::TerminalHost& sessions) {
    return result_document(sessions.read_terminal_session(session_id));
  };
  return answer_on_sessions(std::move(call), std::move(read));
}

}  // namespace quorvex::commands
