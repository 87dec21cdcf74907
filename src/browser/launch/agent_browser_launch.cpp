#include "browser/launch/agent_browser_launch.h"

#include <chrono>
#include <memory>
#include <system_error>
#include <utility>

#include "browser/cdp/cdp_page_connection.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/launch/agent_browser_paths.h"
#include "browser/launch/agent_browser_preference.h"
#include "browser/launch/devtools_active_port.h"
#include "browser/launch/started_child.h"
#include "runtime/timer.h"
#include "support/private_files.h"

namespace quorvex::browser {

namespace {

using namespace std::chrono_literals;
using StartedChild = AgentBrowserProcess::StartedChild;

constexpr auto kAnswerTimeout = 5s;
constexpr auto kStartTimeout = 30s;
constexpr auto kPortFilePoll = 50ms;

std::uint8_t wanted_mode(const AgentBrowserSettings& settings) {
  return settings.headless ? kLaunchModeHeadless : kLaunchModeWindowed;
}

runtime::Task<void> stop_child(runtime::Runtime& runtime, std::unique_ptr<StartedChild> child) {
  if (!child) co_return;
  std::shared_ptr<StartedChild> held = std::move(child);
  auto stop = [held] { held->stop(); };
  co_await runtime.run_blocking_to_end(std::move(stop));
}

// Browser.close to the recorded instance, then the end of the process we started; clears the state.
runtime::Task<void> close_recorded(AgentBrowserProcess& process) {
  if (auto recorded = process.recorded_instance()) {
    auto cancel = runtime::CancellationToken();
    auto request = cdp_browser_request(*recorded, "Browser.close", Json::object(), cancel);
    auto closed = co_await runtime::with_timeout(std::move(request), kAnswerTimeout);
    (void)closed;
  }
  co_await stop_child(process.runtime(), process.take_started_child());
  process.clear_running();
}

// Makes the profile folder (mode 0700) and clears what an earlier instance left in it.
Status prepare_profile_folder(const std::filesystem::path& profile) {
  if (Status made = ensure_private_folder(profile); !made.ok())
    return Err("Could not create the agent browser profile folder: " + made.error());
  std::error_code error;
  std::filesystem::remove(profile / "DevToolsActivePort", error);
  clear_profile_singleton_locks(profile);
  return Status{};
}

}  // namespace

std::vector<std::string> agent_browser_arguments(const AgentBrowserSettings& settings,
                                                 const std::filesystem::path& profile) {
  std::vector<std::string> args{"--user-data-dir=" + profile.string(), "--remote-debugging-port=0",
                                "--no-first-run", "--no-default-browser-check"};
  if (settings.headless) args.emplace_back("--headless=new");
  if (settings.no_sandbox) args.emplace_back("--no-sandbox");
  args.emplace_back("about:blank");
  return args;
}

runtime::Task<bool> agent_browser_answers(const LaunchedBrowser& browser, runtime::CancellationToken cancel) {
  auto request = cdp_browser_request(browser, "Browser.getVersion", Json::object(), std::move(cancel));
  auto answered = co_await runtime::with_timeout(std::move(request), kAnswerTimeout);
  co_return answered && answered->ok();
}

runtime::Task<Result<AgentBrowserKind>> prepare_agent_browser_profile(AgentBrowserProcess& process) {
  auto& runtime = process.runtime();
  auto load = [&process] { return load_agent_browser_preference(process); };
  auto preferred = co_await runtime.run_blocking(std::move(load));
  if (!preferred) co_return Err(preferred);
  const AgentBrowserSettings& settings = process.settings();
  if (*preferred) {
    const AgentBrowserKind kind = **preferred;
    auto locate = [&settings, kind] { return browser_executable_candidates(settings, kind).has_value(); };
    if (!co_await runtime.run_blocking(std::move(locate))) {
      co_return Err(std::string(agent_browser_display_name(kind)) +
                    " is no longer installed. Install Opera or Google Chrome Beta for render checks.");
    }
    co_return kind;
  }
  auto pick = [&settings]() -> std::optional<AgentBrowserKind> {
    for (const auto kind : kAgentBrowserKinds) {
      if (browser_executable_candidates(settings, kind)) return kind;
    }
    return std::nullopt;
  };
  const auto picked = co_await runtime.run_blocking(std::move(pick));
  if (!picked) co_return Err("No Opera or Google Chrome Beta installed. Install one to run automatic render checks.");
  if (process.devtools_port() != 0) {
    auto guard = co_await process.launch_lock().lock();
    co_await close_recorded(process);
  }
  const AgentBrowserKind kind = *picked;
  auto store = [&process, kind]() -> Status {
    auto stored = store_agent_browser_preference(process, kind);
    if (!stored) return stored;
    auto status = agent_browser_status(process);
    if (!status) return Err(status);
    return Status{};
  };
  auto stored = co_await runtime.run_blocking(std::move(store));
  if (!stored) co_return Err(stored);
  co_return kind;
}

runtime::Task<Result<LaunchedBrowser>> launch_agent_browser(AgentBrowserProcess& process, AgentBrowserKind kind,
                                                            runtime::CancellationToken cancel) {
  auto& runtime = process.runtime();
  auto guard = co_await runtime::until_cancelled(cancel, process.launch_lock().lock());
  if (!guard) co_return Err(std::string(kBrowserActionStopped));
  const std::uint8_t mode = wanted_mode(process.settings());

  if (auto recorded = process.recorded_instance()) {
    auto ended = [&process] { return process.started_child_ended(); };
    const bool child_ended = co_await runtime.run_blocking(std::move(ended));
    if (recorded->kind == kind && process.launch_mode() == mode && !child_ended) {
      if (co_await agent_browser_answers(*recorded, cancel)) co_return *recorded;
      if (cancel.is_cancelled()) co_return Err(std::string(kBrowserActionStopped));
    }
    co_await close_recorded(process);
  }

  auto profile = agent_browser_profile_dir(process, kind);
  if (!profile) co_return Err(profile);
  const auto port_file = *profile / "DevToolsActivePort";

  // An instance still running on this profile (started by an earlier run of the application).
  auto read_port = [port_file] { return read_devtools_active_port_file(port_file); };
  if (auto found = co_await runtime.run_blocking(read_port); found && !found->browser_ws_path.empty()) {
    const LaunchedBrowser running{kind, found->port, found->browser_ws_path};
    if (co_await agent_browser_answers(running, cancel)) {
      process.set_running(kind, running.port, std::nullopt, running.browser_ws_path);
      process.set_launch_mode(mode);
      co_return running;
    }
    if (cancel.is_cancelled()) co_return Err(std::string(kBrowserActionStopped));
  }

  const AgentBrowserSettings& settings = process.settings();
  auto locate = [&settings, kind] { return browser_executable_candidates(settings, kind); };
  const auto executable = co_await runtime.run_blocking(std::move(locate));
  if (!executable) co_return Err(std::string(agent_browser_display_name(kind)) + " is not installed.");

  auto start = [&settings, folder = *profile, program = *executable]() -> Result<std::unique_ptr<StartedChild>> {
    auto prepared = prepare_profile_folder(folder);
    if (!prepared) return Err(prepared);
    return StartedChild::start(program, agent_browser_arguments(settings, folder));
  };
  auto started = co_await runtime.run_blocking(std::move(start));
  if (!started) co_return Err(started);
  std::unique_ptr<StartedChild> child = std::move(*started);
  const std::uint32_t pid = child->pid();

  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  std::string failure = "The agent browser's DevTools endpoint did not answer in time.";
  while (std::chrono::steady_clock::now() < deadline) {
    if (cancel.is_cancelled()) {
      failure.clear();
      break;
    }
    if (auto found = co_await runtime.run_blocking(read_port); found && !found->browser_ws_path.empty()) {
      const LaunchedBrowser running{kind, found->port, found->browser_ws_path};
      if (co_await agent_browser_answers(running, cancel)) {
        process.set_running(kind, running.port, pid, running.browser_ws_path);
        process.set_launch_mode(mode);
        process.keep_started_child(std::move(child));
        co_return running;
      }
    }
    StartedChild* watched = child.get();
    auto ended = [watched] { return watched->ended(); };
    if (co_await runtime.run_blocking_to_end(std::move(ended))) {
      failure = "The agent browser exited before its DevTools endpoint answered.";
      break;
    }
    auto nap = runtime::sleep_for(kPortFilePoll);
    if (!co_await runtime::until_cancelled(cancel, std::move(nap))) {
      failure.clear();
      break;
    }
  }
  co_await stop_child(runtime, std::move(child));
  if (failure.empty()) co_return Err(std::string(kBrowserActionStopped));
  co_return Err(failure);
}

runtime::Task<void> close_agent_browser(AgentBrowserProcess& process) {
  auto guard = co_await process.launch_lock().lock();
  co_await close_recorded(process);
}

}  // namespace quorvex::browser
