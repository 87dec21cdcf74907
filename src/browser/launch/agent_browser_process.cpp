#include "browser/launch/agent_browser_process.h"

#include <utility>

#include "browser/cdp/cdp_pipe.h"
#include "browser/launch/started_child.h"

namespace quorvex::browser {

AgentBrowserProcess::AgentBrowserProcess(runtime::Runtime& runtime, AgentBrowserSettings settings)
    : runtime_(runtime), settings_(std::move(settings)) {}

AgentBrowserProcess::~AgentBrowserProcess() {
  std::unique_ptr<StartedChild> child;
  {
    std::lock_guard lock(child_mutex_);
    child = std::move(child_);
  }
  std::optional<LaunchedBrowser> instance;
  {
    std::lock_guard lock(instance_mutex_);
    instance = std::exchange(instance_, std::nullopt);
  }
  if (child) child->stop();
  if (instance && instance->pipe) instance->pipe->close();
}

std::optional<AgentBrowserKind> AgentBrowserProcess::recorded_kind() const {
  std::lock_guard lock(instance_mutex_);
  if (!instance_) return std::nullopt;
  return instance_->kind;
}

std::optional<LaunchedBrowser> AgentBrowserProcess::recorded_instance() const {
  std::lock_guard lock(instance_mutex_);
  return instance_;
}

void AgentBrowserProcess::set_running(LaunchedBrowser instance, std::optional<std::uint32_t> process_id) {
  process_id_.exchange(process_id.value_or(0));
  std::lock_guard lock(instance_mutex_);
  instance_ = std::move(instance);
}

void AgentBrowserProcess::clear_running() {
  process_id_.exchange(0);
  launch_mode_.exchange(0);
  std::optional<LaunchedBrowser> dropped;
  std::lock_guard lock(instance_mutex_);
  dropped = std::exchange(instance_, std::nullopt);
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

bool agent_browser_running(const AgentBrowserProcess& process) { return process.recorded_instance().has_value(); }

}  // namespace quorvex::browser
