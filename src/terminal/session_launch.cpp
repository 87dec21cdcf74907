#include "terminal/session_launch.h"

#include <algorithm>

#include "support/text.h"
#include "terminal/command_intent.h"
#include "terminal/run_result.h"
#include "terminal/session_core.h"

namespace quorvex::terminal {

SessionModes session_modes_for(std::string_view command, const TerminalLaunchOptions& options) {
  const TerminalIntent intent = classify_terminal_intent(command);
  const bool serving = intent == TerminalIntent::run_app || intent == TerminalIntent::deploy_app;
  SessionModes modes;
  modes.long_running = options.long_running.value_or(serving || is_run_app_command(command));
  modes.use_pty = options.use_pty.value_or(serving || modes.long_running);
  if (modes.use_pty) {
    modes.stdin_open = options.stdin_open.value_or(true);
    modes.auto_confirm_on_block = options.auto_confirm_on_block.value_or(false);
  }
  return modes;
}

std::vector<std::pair<std::string, std::string>> agent_environment(const std::filesystem::path& cwd,
                                                                   bool use_pty) {
  std::vector<std::pair<std::string, std::string>> variables{
      {"VANTOR_WORKSPACE_ROOT", cwd.string()},
      {"VANTOR_AGENT", "1"},
      {"VSCODE_AGENT", "1"},
      {"GIT_TERMINAL_PROMPT", "0"},
  };
  if (!use_pty) variables.emplace_back("TERM", "dumb");
  return variables;
}

namespace {

std::filesystem::path real_or_normal(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : real;
}

// What the jail keeps, by its cause: `files` is the whole confinement, `own` the chat's part of it (the
// rest of what it hides is the app's own folders).
JailKeptPaths jail_kept_paths(const platform::FileConfinement& files, const platform::FileConfinement& own,
                              const std::vector<std::filesystem::path>& bound_folders) {
  JailKeptPaths kept;
  for (const std::filesystem::path& hidden : files.hidden) {
    const bool chats = std::find(own.hidden.begin(), own.hidden.end(), hidden) != own.hidden.end();
    (chats ? kept.hidden : kept.own_folders).push_back(real_or_normal(hidden));
  }
  std::vector<std::filesystem::path> bound;
  for (const std::filesystem::path& folder : bound_folders) bound.push_back(real_or_normal(folder));
  for (const std::filesystem::path& read_only : own.read_only) {
    std::filesystem::path real = real_or_normal(read_only);
    const bool folder = std::find(bound.begin(), bound.end(), real) != bound.end();
    (folder ? kept.read_only_folders : kept.read_only).push_back(std::move(real));
  }
  return kept;
}

}  // namespace

Result<std::shared_ptr<TerminalSession>> launch_session(SessionLaunch launch) {
  const SessionModes modes = session_modes_for(launch.command, launch.options);
  const TerminalIntent intent = classify_terminal_intent(launch.command);

  platform::ChildSpawnRequest request;
  request.command = launch.command;
  request.working_dir = launch.cwd;
  request.added_env = agent_environment(launch.cwd, modes.use_pty);
  if (launch.options.search_path) request.added_env.emplace_back("PATH", *launch.options.search_path);
  request.removed_env_prefixes = {"QUORVEX_", "VANTOR_"};
  request.removed_env_names.assign(kAgentRemovedVariables.begin(), kAgentRemovedVariables.end());
  request.use_pty = modes.use_pty;
  request.contain_process_tree = true;
  std::vector<std::filesystem::path> kept_absent;
  if (launch.files) kept_absent = launch.files->kept_absent;
  std::optional<JailKeptPaths> jail_kept;
  if (launch.files && launch.options.confinement && launch.jail.mechanism == platform::JailMechanism::mount_namespace) {
    jail_kept = jail_kept_paths(*launch.files, *launch.options.confinement, launch.options.bound_folders);
  }
  request.files = std::move(launch.files);
  request.jail = std::move(launch.jail);
  auto spawned = platform::ChildProcess::spawn(request);
  if (!spawned.ok()) return Err(spawned.error());
  auto [child, streams] = std::move(spawned).value();

  const bool scan_diagnostics = intent == TerminalIntent::run_app || is_build_run(launch.command);
  auto core = std::make_shared<detail::SessionCore>(launch.output_limits, scan_diagnostics);
  core->id = std::move(launch.id);
  core->command = std::move(launch.command);
  core->cwd = std::move(launch.cwd);
  if (launch.options.chat_id) {
    std::string chat = trimmed(*launch.options.chat_id);
    if (!chat.empty()) core->chat_id = std::move(chat);
  }
  core->origin = launch.options.origin;
  for (const std::filesystem::path& folder : launch.options.bound_folders) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(folder, error);
    core->bound_folders.push_back(error ? folder : real);
  }
  core->kept_absent = std::move(kept_absent);
  core->jail_kept = std::move(jail_kept);
  core->pid = static_cast<std::uint32_t>(child->pid());
  core->modes = modes;
  core->intent = intent;
  core->child = std::move(child);
  if (modes.use_pty && modes.stdin_open) core->input = std::move(streams.input);
  auto wake = platform::WakeSignal::make();
  if (!wake.ok()) return Err(wake.error());  // the child is stopped with the core
  core->wake.emplace(std::move(wake).value());

  auto session = std::make_shared<TerminalSession>(core);
  std::vector<platform::UniqueFd> readers;
  readers.push_back(std::move(streams.output));
  if (streams.error.valid()) readers.push_back(std::move(streams.error));
  if (auto started = session->start_threads(std::move(readers), launch.with_runner, launch.runner_timeout,
                                            std::move(launch.on_boundary), std::move(launch.on_completion));
      !started.ok()) {
    return Err(started.error());
  }
  return session;
}

}  // namespace quorvex::terminal
