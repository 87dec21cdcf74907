#include "browser/launch/agent_browser_process.h"

#include <chrono>
#include <utility>

#include "browser/launch/started_child.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "browser/cdp/cdp_targets.h"
#include "runtime/timer.h"

namespace quorvex::browser {

namespace {

constexpr std::chrono::seconds kCloseOnExit{3};

// Browser.close to an instance this object only attached to, on a private event loop: the runtime
// may be gone by now. Waits a few seconds at most.
void close_browser_now(const LaunchedBrowser& browser) {
  boost::asio::io_context loop;
  auto close = [browser]() -> runtime::Task<void> {
    auto request = cdp_browser_request(browser, "Browser.close", Json::object(), runtime::CancellationToken());
    auto closed = co_await runtime::with_timeout(std::move(request), kCloseOnExit);
    (void)closed;
  };
  boost::asio::co_spawn(loop, close, boost::asio::detached);
  loop.run_for(kCloseOnExit + std::chrono::seconds(1));
}

}  // namespace

AgentBrowserProcess::AgentBrowserProcess(runtime::Runtime& runtime, AgentBrowserSettings settings)
    : runtime_(runtime), settings_(std::move(settings)) {}

AgentBrowserProcess::~AgentBrowserProcess() {
  std::unique_ptr<StartedChild> child;
  {
    std::lock_guard lock(child_mutex_);
    child = std::move(child_);
  }
  if (child) {
    child->stop();
  } else if (auto attached = recorded_instance()) {
    close_browser_now(*attached);
  }
}

std::optional<AgentBrowserKind> AgentBrowserProcess::recorded_kind() const {
  std::lock_guard lock(kind_mutex_);
  return kind_;
}

std::optional<LaunchedBrowser> AgentBrowserProcess::recorded_instance() const {
  std::lock_guard lock(kind_mutex_);
  const auto port = port_.load();
  if (!kind_ || port == 0) return std::nullopt;
  return LaunchedBrowser{*kind_, port, browser_ws_path_};
}

void AgentBrowserProcess::set_running(AgentBrowserKind kind, std::uint16_t port,
                                      std::optional<std::uint32_t> process_id, std::string browser_ws_path) {
  port_.exchange(port);
  process_id_.exchange(process_id.value_or(0));
  std::lock_guard lock(kind_mutex_);
  kind_ = kind;
  browser_ws_path_ = std::move(browser_ws_path);
}

void AgentBrowserProcess::clear_running() {
  port_.exchange(0);
  process_id_.exchange(0);
  launch_mode_.exchange(0);
  std::lock_guard lock(kind_mutex_);
  kind_.reset();
  browser_ws_path_.clear();
}

void AgentBrowserProcess::keep_started_child(std::unique_ptr<StartedChild> child) {
  std::unique_ptr<StartedChild> previous;
  {
    std::lock_guard lock(child_mutex_);
    previous = std::exchange(child_, std::move(child));
  }
  if (previous) previous->stop();
}

std::unique_ptr<AgentBrowserProcess::StartedChild> AgentBrowserProcess::take_started_child() {
  std::lock_guard lock(child_mutex_);
  return std::move(child_);
}

bool AgentBrowserProcess::started_child_ended() {
  std::lock_guard lock(child_mutex_);
  return child_ && child_->ended();
}

std::optional<LaunchedBrowser> running_agent_browser(const AgentBrowserProcess& process) {
  return process.recorded_instance();
}

bool agent_browser_running(const AgentBrowserProcess& process) { return process.devtools_port() != 0; }

}  // namespace quorvex::browser
