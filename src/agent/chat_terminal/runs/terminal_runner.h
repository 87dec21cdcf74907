#pragma once
// What the agent's commands run through (the terminal tool, the side calls' checks, the orchestrator's
// preparation): between them and the terminal core it starts a command in a
// new session of the chat's window, relays every boundary and completion of that session to the
// windows, and waits until the run has settled. A command that starts an app (intent run_app), and
// one launched long-running (a background run), settles at its first boundary unless that boundary
// still reports it running; every other command settles when its process completes. A command that keeps running without output for
// a while after its first minute is stopped, unless it is meant to keep running (a dev server, an
// app, a deploy, an install). A run given a stop token ends its session's process group when the
// token fires while it waits, and starts nothing once it has fired.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "agent/chat_terminal/confinement/terminal_confinement.h"
#include "agent/chat_terminal/runs/terminal_event.h"
#include "agent/core/terminal_target.h"
#include "ports/event_sink.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/result.h"
#include "terminal/terminal_host.h"

namespace quorvex::tools {

// The settled result of a run: the event, and for a run the host stopped because it stayed quiet,
// the notice saying so.
struct TerminalRunOutcome {
  TerminalEvent event;
  std::optional<std::string> idle_stop_notice;
};

inline constexpr std::string_view kBoundaryChannelClosed = "terminal boundary channel closed";
// The failure of a run or an input wait cut off by its stop token.
inline constexpr std::string_view kTerminalRunStopped = "stopped";

// The waits of a run.
struct TerminalRunTiming {
  std::chrono::milliseconds wait_cycle{2000};   // one wait on the completion slot
  std::chrono::milliseconds idle_after{60000};  // a quiet run is stopped only after this long
  std::chrono::milliseconds idle_quiet{15000};  // ... and this long without output
  std::chrono::milliseconds input_poll{50};     // between polls after input
};

// Whether a run of this command may be stopped for staying quiet: not for the intents
// deploy_and_confirm_live, deploy_app, run_app and prepare_project, nor for a dev-server command.
bool idle_stop_allowed(std::string_view command);

// The notice of a quiet run that is to be stopped now, or none: only when the stop is allowed,
// the run has lasted `idle_after` and has been quiet for `idle_quiet`. "The process was still
// running after <s>s and produced no new output for <q>s. The host stopped it." (whole seconds,
// rounded down).
std::optional<std::string> idle_stop_notice(bool allowed, std::chrono::milliseconds elapsed,
                                            std::chrono::milliseconds quiet,
                                            const TerminalRunTiming& timing = {});

// Runs the command (with the git pager switched off for the git commands that page) in a new
// session in `cwd` (the process's folder when blank) and waits until it settles. Failures: the
// core's start error, "terminal boundary channel closed", "Terminal session was not found.", a
// packet's reading error, the stop's error, or "stopped" when `stop` fired (the session's process
// group is ended then; nothing starts when it had fired already).
runtime::Task<Result<TerminalRunOutcome>> emit_terminal_events(runtime::Runtime& runtime,
                                                               TerminalTarget target, std::string command,
                                                               std::optional<std::string> cwd,
                                                               terminal::TerminalLaunchOptions options,
                                                               TerminalRunTiming timing = {},
                                                               runtime::CancellationToken stop = {});

// Writes the input into the chat's session and waits for the boundary that follows it; "stopped"
// (the session ended) when `stop` fires first.
runtime::Task<Result<TerminalEvent>> send_terminal_input_and_wait(runtime::Runtime& runtime,
                                                                  TerminalTarget target,
                                                                  std::string session_id, std::string input,
                                                                  TerminalRunTiming timing = {},
                                                                  runtime::CancellationToken stop = {});

// What the terminal tool arm and the side calls run their commands through.
class TerminalRunner {
 public:
  virtual ~TerminalRunner() = default;
  virtual runtime::Task<Result<TerminalRunOutcome>> run_command(std::string command,
                                                                std::optional<std::string> cwd) = 0;
  // A command the app runs for its own work on the chat's files (a dependency repair): a session of the
  // app's own (terminal::SessionOrigin::app, never offered to the model) that is waited for as a plain run
  // of the command is, whether or not the runner's own runs are background ones.
  virtual runtime::Task<Result<TerminalRunOutcome>> run_app_command(std::string command,
                                                                    std::optional<std::string> cwd) = 0;
  virtual runtime::Task<Result<TerminalEvent>> send_input(std::string session_id, std::string input) = 0;
  // Ends the session's process group; its report says "stopped".
  virtual runtime::Task<Result<TerminalEvent>> stop_session(std::string session_id) = 0;
};

// The runner over a chat's target, under the turn's stop token. Runs with the launch options it
// was given (the agent's runs give none: no time-out and no switches).
class NativeTerminalRunner final : public TerminalRunner {
 public:
  NativeTerminalRunner(runtime::Runtime& runtime, TerminalTarget target, runtime::CancellationToken stop = {},
                       terminal::TerminalLaunchOptions options = {});
  runtime::Task<Result<TerminalRunOutcome>> run_command(std::string command,
                                                        std::optional<std::string> cwd) override;
  runtime::Task<Result<TerminalRunOutcome>> run_app_command(std::string command,
                                                            std::optional<std::string> cwd) override;
  runtime::Task<Result<TerminalEvent>> send_input(std::string session_id, std::string input) override;
  runtime::Task<Result<TerminalEvent>> stop_session(std::string session_id) override;

 private:
  runtime::Runtime& runtime_;
  TerminalTarget target_;
  runtime::CancellationToken stop_;
  terminal::TerminalLaunchOptions options_;
};

}  // namespace quorvex::tools
