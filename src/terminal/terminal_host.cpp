#include "terminal/terminal_host.h"

#include <signal.h>

#include <algorithm>
#include <set>

#include "paths/cd_resolution.h"
#include "support/files.h"
#include "support/text.h"
#include "support/uuid.h"
#include "terminal/command_intent.h"
#include "terminal/command_rewrites.h"
#include "terminal/confined_run.h"
#include "terminal/run_result.h"
#include "terminal/session_checks.h"
#include "terminal/session_core.h"
#include "terminal/session_launch.h"

namespace quorvex::terminal {

namespace {

constexpr std::uint64_t kDefaultRunnerTimeoutMs = 1200;

std::string new_session_id(std::string_view prefix) {
  std::string id(prefix);
  for (const char c : new_uuid_v4()) {
    if (c != '-') id += c;
  }
  return id;
}

// The runner's time-out: only for long-running commands that are neither servers, deployments nor
// verification.
std::optional<std::chrono::milliseconds> runner_timeout_for(std::string_view command,
                                                            const SessionModes& modes,
                                                            const TerminalLaunchOptions& options) {
  const TerminalIntent intent = classify_terminal_intent(command);
  if (intent == TerminalIntent::run_app || intent == TerminalIntent::deploy_app ||
      is_verification_intent(intent) || !modes.long_running) {
    return std::nullopt;
  }
  return std::chrono::milliseconds(options.timeout_ms.value_or(kDefaultRunnerTimeoutMs));
}

std::string status_of(const TerminalSession& session) { return session.status(); }

struct PreparedCommand {
  std::string command;
  std::filesystem::path cwd;
};

// The agent's command as it runs: leading `cd` steps resolved inside the starting folder (a step that leaves
// it, names no folder or cannot be judged from its text stops the start), paths written from the folder's
// root made real, and the pipe tail of a preparation, verification or deploy command's first segment cut.
Result<PreparedCommand> prepare_agent_command(std::string_view command, const std::filesystem::path& cwd) {
  const paths::CdResolution cd = paths::resolve_cd_targets(command, cwd, cwd);
  if (cd.kind != paths::CdResolution::Kind::Resolved) return Err(paths::render_cd_failure(cd).message);
  const std::string rewritten = rewrite_root_anchored_paths(cd.rest, cwd);
  return PreparedCommand{strip_first_segment_pipe(rewritten), cd.cwd};
}

}  // namespace

TerminalHost::TerminalHost(TerminalHostSettings settings)
    : settings_(settings), chat_folders_(settings_.jail.private_root, settings_.chat_folder_keep) {}

TerminalHost::~TerminalHost() {
  SessionMap sessions;
  {
    std::lock_guard lock(mutex_);
    sessions.swap(sessions_);
  }
  // Every group first hears SIGTERM, so their grace periods run side by side.
  for (auto& [id, session] : sessions) session->core().child->signal_group(SIGTERM);
  for (auto& [id, session] : sessions) session->core().child->stop_group(settings_.stop_grace);
}

void TerminalHost::expire_locked(Released& dropped) {
  const auto now = detail::Clock::now();
  std::vector<std::pair<detail::Clock::time_point, std::string>> ended;
  for (const auto& [id, session] : sessions_) {
    detail::SessionCore& core = session->core();
    std::optional<detail::Clock::time_point> settled_at;
    {
      std::lock_guard state(core.state_mutex);
      settled_at = core.settled_at;
    }
    if (settled_at) ended.emplace_back(*settled_at, id);
  }
  std::sort(ended.begin(), ended.end());
  const std::size_t over =
      ended.size() > settings_.max_ended_sessions ? ended.size() - settings_.max_ended_sessions : 0;
  for (std::size_t i = 0; i < ended.size(); ++i) {
    if (i >= over && now - ended[i].first < settings_.ended_session_keep) continue;
    dropped.sessions.push_back(take_locked(sessions_.find(ended[i].second)));
  }
  std::set<std::string> live;
  for (const auto& [id, session] : sessions_) live.insert(session->chat_id().value_or(""));
  for (std::filesystem::path& folder : chat_folders_.take_expired(live, ChatPrivateFolders::Clock::now())) {
    dropped.folders.push_back(std::move(folder));
  }
}

TerminalHost::Released::~Released() {
  sessions.clear();
  for (const std::filesystem::path& folder : folders) (void)remove_tree(folder);
}

std::shared_ptr<TerminalSession> TerminalHost::take_locked(SessionMap::iterator found) {
  std::shared_ptr<TerminalSession> session = std::move(found->second);
  chat_folders_.seen(session->chat_id().value_or(""), ChatPrivateFolders::Clock::now());
  sessions_.erase(found);
  return session;
}

Result<platform::FileConfinement> TerminalHost::confinement_locked(const std::optional<std::string>& chat_id,
                                                                   const platform::FileConfinement& own,
                                                                   const platform::JailSupport& jail) {
  std::optional<std::filesystem::path> chat_folder;
  // Where mounts are made the chat's own folders must stand: the system's would let the command
  // reach the session's sockets in the temporary folder.
  if (jail.mechanism == platform::JailMechanism::mount_namespace) {
    const std::string chat(trim_white_space(chat_id.value_or("")));
    auto folder = chat_folders_.folder_for(chat, ChatPrivateFolders::Clock::now());
    if (!folder.ok()) return Err("The chat's own temporary folder could not be made: " + folder.error());
    chat_folder = std::move(folder).value();
  }
  auto files = session_confinement(settings_.jail, own, chat_folder);
  if (!files.ok()) return Err("The chat's own temporary folder could not be made: " + files.error());
  return files;
}

Result<TerminalStart> TerminalHost::start_terminal_session(std::string_view command,
                                                           const std::filesystem::path& cwd,
                                                           const TerminalLaunchOptions& options,
                                                           SessionCallback on_boundary,
                                                           SessionCallback on_completion) {
  auto prepared = prepare_agent_command(command, cwd);
  if (!prepared.ok()) return Err(prepared.error());
  platform::JailSupport jail;
  if (options.confinement && settings_.jail.probe) jail = settings_.jail.probe->support();
  Released dropped;
  std::lock_guard lock(mutex_);
  expire_locked(dropped);
  std::optional<platform::FileConfinement> files;
  if (options.confinement) {
    auto confined = confinement_locked(options.chat_id, *options.confinement, jail);
    if (!confined.ok()) return Err(confined.error());
    files = std::move(confined).value();
  }
  SessionLaunch launch;
  launch.id = new_session_id("desktoppty_");
  launch.command = std::move(prepared.value().command);
  launch.cwd = std::move(prepared.value().cwd);
  launch.options = options;
  launch.output_limits = settings_.output_limits;
  launch.runner_timeout =
      runner_timeout_for(launch.command, session_modes_for(launch.command, options), options);
  launch.on_boundary = std::move(on_boundary);
  launch.on_completion = std::move(on_completion);
  launch.files = std::move(files);
  launch.jail = std::move(jail);
  auto session = launch_session(std::move(launch));
  if (!session.ok()) return Err(session.error());
  TerminalStart start{session.value()->id(), session.value()->status(), session.value()};
  sessions_[start.session_id] = std::move(session).value();
  return start;
}

Result<system::CapturedRun> TerminalHost::run_jailed_program(const JailedProgram& program) {
  platform::ChildSpawnRequest request;
  request.argv = program.argv;
  request.working_dir = program.folder;
  request.kept_env_names = std::vector<std::string>{};
  request.added_env = program.environment;
  request.contain_process_tree = true;
  if (settings_.jail.probe) request.jail = settings_.jail.probe->support();
  // It writes nowhere: neither the temporary folder nor a package cache is its to write.
  SessionJail jail = settings_.jail;
  jail.writable.clear();
  auto files = session_confinement(jail, program.files, std::nullopt);
  if (!files.ok()) return Err(files.error());
  request.files = std::move(files).value();
  return run_child_to_end(std::move(request), program.time_limit);
}

platform::JailSupport TerminalHost::jail_support() {
  return settings_.jail.probe ? settings_.jail.probe->support() : platform::JailSupport{};
}

std::vector<std::filesystem::path> TerminalHost::jail_writable_folders() const {
  std::vector<std::filesystem::path> folders{std::filesystem::path(kJailTemporaryFolder)};
  for (const JailWritable& writable : settings_.jail.writable) folders.push_back(writable.path);
  return folders;
}

Result<std::string> TerminalHost::start_cli_wrapper_session(std::string_view command,
                                                            const std::filesystem::path& cwd) {
  Released dropped;
  std::lock_guard lock(mutex_);
  expire_locked(dropped);
  SessionLaunch launch;
  launch.id = "wrapper_" + new_uuid_v4();
  launch.command = std::string(command);
  launch.cwd = cwd;
  // The wrapped program is interactive: it gets a terminal, and what the window types reaches it.
  launch.options.use_pty = true;
  launch.options.stdin_open = true;
  launch.output_limits = settings_.output_limits;
  launch.with_runner = false;
  auto session = launch_session(std::move(launch));
  if (!session.ok()) return Err(session.error());
  std::string id = session.value()->id();
  sessions_[id] = std::move(session).value();
  return id;
}

Result<BoundaryReport> TerminalHost::stop_session(std::string_view session_id,
                                               std::optional<std::string_view> caller_chat_id) {
  std::shared_ptr<TerminalSession> session;
  {
    std::lock_guard lock(mutex_);
    auto found = sessions_.find(std::string(session_id));
    if (found == sessions_.end()) return Err(std::string(kSessionNotFound));
    if (auto allowed = check_session_chat(found->second->chat_id(), caller_chat_id); !allowed.ok()) {
      return Err(allowed.error());
    }
    session = take_locked(found);
  }
  detail::SessionCore& core = session->core();
  {
    std::lock_guard state(core.state_mutex);
    core.status = std::string(kStatusStopped);
    if (!core.settled_at) core.settled_at = detail::Clock::now();
  }
  core.child->stop_group(settings_.stop_grace);
  detail::await_exit_status(core, detail::kStoppedExitLimit);
  BoundaryReport report = detail::detect_terminal_boundary(core, std::string(kStatusStopped));
  // The runner publishes the stopped session's completion on its next pass; let it before the session goes.
  if (core.has_runner) core.completion_slot.wait_closed_until(detail::Clock::now() + std::chrono::seconds(2));
  return report;
}

Result<BoundaryReport> TerminalHost::stop_terminal_session(std::string_view session_id,
                                                        std::optional<std::string_view> caller_chat_id) {
  const std::string_view id = trim_white_space(session_id);
  if (id.empty()) return Err(std::string(kSessionIdEmpty));
  return stop_session(id, caller_chat_id);
}

Result<BoundaryReport> TerminalHost::send_terminal_input(std::string_view session_id, std::string_view input,
                                                      std::optional<std::string_view> caller_chat_id) {
  Released dropped;
  std::lock_guard lock(mutex_);
  expire_locked(dropped);
  auto found = sessions_.find(std::string(session_id));
  if (found == sessions_.end()) return Err(std::string(kSessionNotFound));
  detail::SessionCore& core = found->second->core();
  if (auto allowed = check_session_chat(core.chat_id, caller_chat_id); !allowed.ok())
    return Err(allowed.error());
  {
    std::lock_guard writer(core.input_mutex);
    if (!core.input.valid()) return Err(std::string(kStdinClosed));
    // The session is running again before the child can read the input: a child that answers and ends at
    // once must not have its completion emptied or its exit status overwritten afterwards.
    std::string previous_status;
    {
      std::lock_guard state(core.state_mutex);
      previous_status = core.status;
      core.last_input_at = detail::Clock::now();
      core.status = std::string(kStatusRunning);
    }
    core.completion_slot.clear();
    // The report is the session as the input reaches it: running, with the output so far.
    BoundaryReport report = detail::detect_terminal_boundary(core);
    if (auto wrote = platform::write_all(core.input.get(), input); !wrote.ok()) {
      std::lock_guard state(core.state_mutex);
      if (core.status == kStatusRunning) core.status = previous_status;
      return Err(wrote.error());
    }
    return report;
  }
}

std::optional<std::string> TerminalHost::take_new_terminal_output(std::string_view session_id) {
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(std::string(session_id));
  if (found == sessions_.end()) return std::nullopt;
  detail::SessionCore& core = found->second->core();
  std::lock_guard output(core.output_mutex);
  if (core.read_cursor >= core.output.received()) return std::nullopt;
  std::string text = core.output.text_since(core.read_cursor);
  core.read_cursor = core.output.received();
  return text;
}

Result<TerminalHost::SessionMap::iterator> TerminalHost::refreshed_session_locked(std::string_view session_id) {
  auto found = sessions_.find(std::string(session_id));
  if (found == sessions_.end()) return Err(std::string(kSessionNotFound));
  detail::SessionCore& core = found->second->core();
  if (auto refreshed = detail::refresh_exit_status(core); !refreshed.ok()) return Err(refreshed.error());
  detail::step_run_app_readiness(core);
  return found;
}

Result<std::optional<BoundaryReport>> TerminalHost::poll_terminal_session(std::string_view session_id) {
  Released dropped;
  std::lock_guard lock(mutex_);
  expire_locked(dropped);
  auto refreshed = refreshed_session_locked(session_id);
  if (!refreshed.ok()) return Err(refreshed.error());
  TerminalSession& session = *(*refreshed)->second;
  if (status_of(session) == kStatusRunning) return std::optional<BoundaryReport>{};
  return std::optional<BoundaryReport>{detail::detect_terminal_boundary(session.core())};
}

Result<BoundaryReport> TerminalHost::read_terminal_session(std::string_view session_id) {
  Released dropped;
  std::lock_guard lock(mutex_);
  expire_locked(dropped);
  auto refreshed = refreshed_session_locked(session_id);
  if (!refreshed.ok()) return Err(refreshed.error());
  const auto found = *refreshed;
  const bool live = is_live_status(status_of(*found->second));
  BoundaryReport report = detail::detect_terminal_boundary(found->second->core());
  if (!live) {
    dropped.sessions.push_back(take_locked(found));
  }
  return report;
}

std::optional<TerminalSnapshot> TerminalHost::terminal_session_snapshot(std::string_view session_id) {
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(std::string(session_id));
  if (found == sessions_.end()) return std::nullopt;
  return TerminalSnapshot{found->second->status(),
                          static_cast<std::uint64_t>(found->second->since_last_output().count())};
}

std::optional<BoundaryReport> TerminalHost::terminal_session_boundary(std::string_view session_id) {
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(std::string(session_id));
  if (found == sessions_.end()) return std::nullopt;
  return detail::detect_terminal_boundary(found->second->core());
}

std::size_t TerminalHost::stop_sessions_bound_to(const std::filesystem::path& folder, std::string_view notice) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::weakly_canonical(folder, error);
  const std::filesystem::path wanted = error ? folder : real;
  std::vector<std::shared_ptr<TerminalSession>> stopping;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, session] : sessions_) {
      detail::SessionCore& core = session->core();
      const auto& bound = core.bound_folders;
      if (std::find(bound.begin(), bound.end(), wanted) == bound.end()) continue;
      (void)detail::refresh_exit_status(core);
      const auto now = detail::Clock::now();
      {
        std::lock_guard state(core.state_mutex);
        if (!is_live_status(core.status)) continue;
        core.status = std::string(kStatusStopped);
        if (!core.settled_at) core.settled_at = now;
      }
      {
        std::lock_guard output(core.output_mutex);
        core.output.append("\n" + std::string(notice) + "\n");
        core.last_output_at = now;
      }
      stopping.push_back(session);
    }
  }
  // Every group first hears SIGTERM, so their grace periods run side by side.
  for (const auto& session : stopping) session->core().child->signal_group(SIGTERM);
  for (const auto& session : stopping) session->core().child->stop_group(settings_.stop_grace);
  // Each runner publishes its session's completion on its next pass.
  for (const auto& session : stopping) {
    if (session->core().has_runner) {
      session->core().completion_slot.wait_closed_until(detail::Clock::now() + std::chrono::seconds(2));
    }
  }
  return stopping.size();
}

std::vector<TerminalSessionSummary> TerminalHost::list_chat_terminal_sessions(std::string_view chat_id) {
  Released dropped;
  std::vector<TerminalSessionSummary> summaries;
  std::lock_guard lock(mutex_);
  expire_locked(dropped);
  const std::string_view chat = trim_white_space(chat_id);
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    TerminalSession& session = *it->second;
    if (!chat.empty() && (!session.chat_id() || trim_white_space(*session.chat_id()) != chat)) {
      ++it;
      continue;
    }
    (void)session.refresh_exit_status();
    const std::string status = session.status();
    if (!is_live_status(status)) {
      dropped.sessions.push_back(take_locked(it++));
      continue;
    }
    std::string first_url;
    {
      std::lock_guard output(session.core().output_mutex);
      if (!session.core().scan.urls().empty()) first_url = session.core().scan.urls().front();
    }
    summaries.push_back(
        TerminalSessionSummary{it->first, status, session.command(), std::move(first_url), session.origin()});
    ++it;
  }
  std::sort(summaries.begin(), summaries.end(),
            [](const auto& a, const auto& b) { return a.session_id < b.session_id; });
  return summaries;
}

std::optional<std::string> TerminalHost::find_chat_session_by_command(std::string_view command,
                                                                      std::string_view chat_id) {
  const std::string_view wanted = trim_white_space(command);
  std::lock_guard lock(mutex_);
  if (wanted.empty() || sessions_.empty()) return std::nullopt;
  const std::string_view chat = trim_white_space(chat_id);
  for (const auto& [id, session] : sessions_) {
    if (!chat.empty() && (!session->chat_id() || trim_white_space(*session->chat_id()) != chat)) continue;
    if (trim_white_space(session->command()) == wanted) return id;
  }
  return std::nullopt;
}

std::shared_ptr<TerminalSession> TerminalHost::find_session(std::string_view session_id) {
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(std::string(session_id));
  return found == sessions_.end() ? nullptr : found->second;
}

std::size_t TerminalHost::session_count() {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

bool TerminalHost::take_unconfined_notice() {
  return settings_.jail.probe && settings_.jail.probe->take_unconfined_notice();
}

}  // namespace quorvex::terminal
