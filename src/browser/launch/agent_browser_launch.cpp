#include "browser/launch/agent_browser_launch.h"

#include <chrono>
#include <memory>
#include <system_error>
#include <utility>

#include "browser/cdp/cdp_page_connection.h"
#include "browser/cdp/cdp_pipe.h"
#include "browser/cdp/cdp_targets.h"
#include "browser/cdp/devtools_threads.h"
#include "browser/cdp/page_consoles.h"
#include "browser/guard/page_guard.h"
#include "browser/launch/agent_browser_paths.h"
#include "browser/launch/agent_browser_preference.h"
#include "browser/launch/agent_browser_window.h"
#include "browser/launch/profile_chores.h"
#include "browser/launch/started_child.h"
#include "runtime/timer.h"
#include "support/private_files.h"

namespace quorvex::browser {

namespace {

using namespace std::chrono_literals;
using StartedChild = AgentBrowserProcess::StartedChild;

constexpr auto kAnswerTimeout = 5s;
constexpr auto kStartTimeout = 30s;

std::uint8_t wanted_mode(const AgentBrowserSettings& settings) {
  return settings.headless ? kLaunchModeHeadless : kLaunchModeWindowed;
}

runtime::Task<void> stop_child(runtime::Runtime& runtime, std::unique_ptr<StartedChild> child) {
  if (!child) co_return;
  std::shared_ptr<StartedChild> held = std::move(child);
  auto stop = [held] { held->stop(); };
  co_await runtime.run_blocking_to_end(std::move(stop));
}

// Browser.close to the recorded instance, then the end of the process we started and of the
// connection; clears the state.
runtime::Task<void> close_recorded(AgentBrowserProcess& process) {
  auto recorded = process.recorded_instance();
  if (recorded && recorded->pipe) {
    auto closed = co_await cdp_browser_request(*recorded, "Browser.close", Json::object(), runtime::CancellationToken(),
                                               kAnswerTimeout);
    (void)closed;
  }
  co_await stop_child(process.runtime(), process.take_started_child());
  if (recorded && recorded->pipe) recorded->pipe->close();
  process.clear_running();
}

// Makes the profile folder (mode 0700) and clears what an earlier instance left in it.
Status prepare_profile_folder(const std::filesystem::path& profile) {
  if (Status made = ensure_private_folder(profile); !made.ok())
    return Err("Could not create the agent browser profile folder: " + made.error());
  end_profile_leftover(profile);
  std::error_code error;
  std::filesystem::remove(profile / "DevToolsActivePort", error);
  clear_profile_singleton_locks(profile);
  if (Status written = write_download_preferences(profile); !written.ok())
    return Err("Could not write the agent browser's preferences: " + written.error());
  return Status{};
}

// What every instance is told before it is used: its requests for files go to the guard
// (guard/page_guard.h), it downloads nothing, it reports its targets, and each target it makes is
// held at its start for the guard.
runtime::Task<Status> configure_instance(const LaunchedBrowser& browser, runtime::CancellationToken cancel) {
  // Sent at once, in this order, which the browser keeps; no tab exists before all are answered.
  std::vector<CdpCall> settings;
  settings.push_back(CdpCall{"Fetch.enable", Json{{"patterns", Json::array({Json{{"urlPattern", "file:*"}}})}}});
  settings.push_back(CdpCall{"Browser.setDownloadBehavior", Json{{"behavior", "deny"}, {"eventsEnabled", true}}});
  settings.push_back(CdpCall{"Target.setDiscoverTargets", Json{{"discover", true}}});
  settings.push_back(CdpCall{"Target.setAutoAttach",
                             Json{{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}});
  auto set = co_await cdp_browser_requests(browser, std::move(settings), std::move(cancel));
  for (auto& answer : set) {
    if (!answer) co_return Err(answer);
  }
  co_return Status{};
}

// Where a windowed browser's window goes: beside the application's window when it is known.
std::optional<ScreenRect> agent_browser_window(const AgentBrowserSettings& settings) {
  if (settings.headless || !settings.app_window_place) return std::nullopt;
  auto place = settings.app_window_place();
  if (!place) return std::nullopt;
  return agent_browser_window_rect(*place);
}

}  // namespace

std::vector<std::string> agent_browser_arguments(const AgentBrowserSettings& settings,
                                                 const std::filesystem::path& profile,
                                                 std::optional<ScreenRect> window) {
  std::vector<std::string> args{"--user-data-dir=" + profile.string(), "--remote-debugging-pipe", "--no-first-run",
                                "--no-default-browser-check",
                                // The browser's own WebMCP interface (document.modelContext); a
                                // browser that does not know the feature ignores the name.
                                "--enable-features=WebMCPTesting",
                                // No window and no tab until a page is opened: the first tab is the page.
                                "--no-startup-window",
                                // A popup a page opens by itself (no click) opens as one a click
                                // opens: the guard holds it the same, and the model is told of it.
                                "--disable-popup-blocking"};
  // The browser's own chores, which no page sees: they only cost the machine's time.
  for (const char* quiet : kQuietBrowserSwitches) args.emplace_back(quiet);
  if (settings.headless) args.emplace_back("--headless=new");
  if (settings.no_sandbox) args.emplace_back("--no-sandbox");
  if (window && !settings.headless) {
    args.push_back("--window-position=" + std::to_string(window->left) + "," + std::to_string(window->top));
    args.push_back("--window-size=" + std::to_string(window->width) + "," + std::to_string(window->height));
  }
  return args;
}

runtime::Task<bool> agent_browser_answers(const LaunchedBrowser& browser, runtime::CancellationToken cancel) {
  if (!browser.pipe || browser.pipe->ended()) co_return false;
  auto answered = co_await cdp_browser_request(browser, "Browser.getVersion", Json::object(), std::move(cancel),
                                               kAnswerTimeout);
  co_return answered.ok();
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
  if (agent_browser_running(process)) {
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
  const AgentBrowserSettings& settings = process.settings();
  auto locate = [&settings, kind] { return browser_executable_candidates(settings, kind); };
  const auto executable = co_await runtime.run_blocking(std::move(locate));
  if (!executable) co_return Err(std::string(agent_browser_display_name(kind)) + " is not installed.");
  if (cancel.is_cancelled()) co_return Err(std::string(kBrowserActionStopped));

  auto start = [&settings, folder = *profile, program = *executable]() -> Result<std::unique_ptr<StartedChild>> {
    auto prepared = prepare_profile_folder(folder);
    if (!prepared) return Err(prepared);
    return StartedChild::start(program, agent_browser_arguments(settings, folder, agent_browser_window(settings)));
  };
  auto started = co_await runtime.run_blocking(std::move(start));
  if (!started) co_return Err(started);
  std::unique_ptr<StartedChild> child = std::move(*started);
  const std::uint32_t pid = child->pid();

  // The connection is made before the browser has started: its first answer says it has.
  const runtime::Executor devtools = devtools_threads();
  LaunchedBrowser running{kind, CdpPipe::open(devtools, child->take_devtools_socket()), nullptr, nullptr};
  running.guard = std::make_shared<PageGuard>(devtools, settings.app_folders);
  running.consoles = std::make_shared<PageConsoles>();
  // The consoles first: a new tab's runtime reports are on before the guard lets it run.
  running.pipe->set_watcher([guard = running.guard, consoles = running.consoles](CdpPipe& pipe, const CdpMessage& message) {
    consoles->on_message(pipe, message);
    guard->on_message(pipe, message);
  });
  auto version = co_await cdp_browser_request(running, "Browser.getVersion", Json::object(), cancel, kStartTimeout);
  std::string failure;
  if (version) {
    auto configured = co_await configure_instance(running, cancel);
    if (configured) {
      process.set_running(running, pid);
      process.set_launch_mode(mode);
      process.keep_started_child(std::move(child));
      co_return running;
    }
    failure = "The agent browser could not be set up: " + configured.error();
  } else if (cancel.is_cancelled()) {
    failure = std::string(kBrowserActionStopped);
  } else if (running.pipe->ended()) {
    failure = "The agent browser exited before its DevTools endpoint answered.";
  } else {
    failure = "The agent browser's DevTools endpoint did not answer in time.";
  }
  running.pipe->close();
  co_await stop_child(runtime, std::move(child));
  if (cancel.is_cancelled()) co_return Err(std::string(kBrowserActionStopped));
  co_return Err(failure);
}

runtime::Task<void> close_agent_browser(AgentBrowserProcess& process) {
  auto guard = co_await process.launch_lock().lock();
  co_await close_recorded(process);
}

}  // namespace quorvex::browser
