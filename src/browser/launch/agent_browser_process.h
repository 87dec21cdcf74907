#pragma once
// The launcher's side of the agent browser: the settings it was made with, the running state of
// the instance (its connection, process id, launch mode, kind), the lock that serialises launches,
// and the browser process it started. One per application, owned by AgentBrowser.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "browser/core/agent_browser_kind.h"
#include "browser/core/agent_browser_settings.h"
#include "browser/core/launched_browser.h"
#include "runtime/async_mutex.h"
#include "runtime/runtime.h"

namespace quorvex::browser {

// How an instance was started; compared with the mode of a later launch.
inline constexpr std::uint8_t kLaunchModeWindowed = 1;
inline constexpr std::uint8_t kLaunchModeHeadless = 2;

class AgentBrowserProcess {
 public:
  AgentBrowserProcess(runtime::Runtime& runtime, AgentBrowserSettings settings);
  // Ends the instance it started (the browser's own orderly shutdown, then a kill of what is left),
  // reaps it and closes its connection. Blocks for a few seconds at most.
  ~AgentBrowserProcess();
  AgentBrowserProcess(const AgentBrowserProcess&) = delete;
  AgentBrowserProcess& operator=(const AgentBrowserProcess&) = delete;

  runtime::Runtime& runtime() const { return runtime_; }
  const AgentBrowserSettings& settings() const { return settings_; }

  // The running state; any thread may read it. 0 / none when nothing runs.
  std::uint32_t process_id() const { return process_id_.load(); }
  std::uint8_t launch_mode() const { return launch_mode_.load(); }
  std::optional<AgentBrowserKind> recorded_kind() const;
  // The recorded instance.
  std::optional<LaunchedBrowser> recorded_instance() const;

  // Records a running instance and the process id of the browser this object started (0: none).
  void set_running(LaunchedBrowser instance, std::optional<std::uint32_t> process_id);
  void set_launch_mode(std::uint8_t mode) { launch_mode_.store(mode); }
  // Clears the instance, process id and launch mode.
  void clear_running();

  // Held by a launch or a close from start to end.
  runtime::AsyncMutex& launch_lock() { return launch_lock_; }

  // The browser process this object started (kept to end and reap it).
  struct StartedChild;
  void keep_started_child(std::unique_ptr<StartedChild> child);
  std::unique_ptr<StartedChild> take_started_child();
  // Whether the started child has ended (reaping it then); false when there is none. Blocking
  // (a wait without hanging).
  bool started_child_ended();

 private:
  runtime::Runtime& runtime_;
  AgentBrowserSettings settings_;
  std::atomic<std::uint32_t> process_id_{0};
  std::atomic<std::uint8_t> launch_mode_{0};
  mutable std::mutex instance_mutex_;
  std::optional<LaunchedBrowser> instance_;
  runtime::AsyncMutex launch_lock_;
  std::mutex child_mutex_;
  std::unique_ptr<StartedChild> child_;
};

// The recorded instance, if any.
std::optional<LaunchedBrowser> running_agent_browser(const AgentBrowserProcess& process);
// Whether an instance is recorded.
bool agent_browser_running(const AgentBrowserProcess& process);

}  // namespace quorvex::browser
