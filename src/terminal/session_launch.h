#pragma once
// Starting a session: deciding its modes from the options and the command's intent, running the command
// as `/bin/sh -c` under a pseudo-terminal (30 rows, 120 columns) or with pipes in the agent environment,
// and starting its threads.
//
// The agent environment is the inherited one without the application's own settings (every variable
// beginning "QUORVEX_" or "VANTOR_") and without the switches that make package runners answer yes on
// their own (CI, NPM_CONFIG_YES, npm_config_yes, also when the user's environment sets them), plus
// VANTOR_WORKSPACE_ROOT (the working folder), VANTOR_AGENT=1, VSCODE_AGENT=1, GIT_TERMINAL_PROMPT=0 and,
// with pipes, TERM=dumb, and PATH when the options give the application's own. So package runners
// still ask before they download and run a package.
//
// Every session is contained (everything its command starts ends with it); one with a file
// confinement is jailed as the host's kernel allows (session_jail.h).

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"
#include "terminal/terminal_session.h"

namespace quorvex::terminal {

// The modes of a session: long-running by default for dev servers, run_app and deploy_app commands; a
// pseudo-terminal by default for those and every long-running command; input open by default under a
// pseudo-terminal and always closed with pipes.
SessionModes session_modes_for(std::string_view command, const TerminalLaunchOptions& options);

// The inherited variables the agent environment leaves out by exact name.
inline constexpr std::array<std::string_view, 3> kAgentRemovedVariables = {"CI", "NPM_CONFIG_YES", "npm_config_yes"};

// The variables the agent environment adds, in order.
std::vector<std::pair<std::string, std::string>> agent_environment(const std::filesystem::path& cwd,
                                                                   bool use_pty);

struct SessionLaunch {
  std::string id;
  std::string command;
  std::filesystem::path cwd;
  TerminalLaunchOptions options;
  OutputLimits output_limits;
  bool with_runner = true;  // false: a wrapper session, whose child is only reaped
  std::optional<std::chrono::milliseconds> runner_timeout;
  std::optional<platform::FileConfinement> files;  // with the shared folders already added
  platform::JailSupport jail;
  SessionCallback on_boundary;
  SessionCallback on_completion;
};

// Spawns the child and starts the session's threads; the spawn error's text when it cannot be started.
Result<std::shared_ptr<TerminalSession>> launch_session(SessionLaunch launch);

}  // namespace quorvex::terminal
