#include "lanes/chat_lane_host.h"

#include "lanes/chat_lane_persist.h"
#include "lanes/written_folders.h"
#include "support/text.h"

namespace quorvex::lanes {
namespace {

runtime::Task<void> run_on_blocking_pool(runtime::Runtime& runtime, std::function<void()> job) {
  co_await runtime.run_blocking(std::move(job));
}

// Writes of the bindings file go to the runtime's blocking pool.
LaneSaveQueue::JobRunner blocking_pool_runner(runtime::Runtime* runtime) {
  if (runtime == nullptr) return {};
  return [runtime](std::function<void()> job) {
    runtime->spawn([runtime, job = std::move(job)] { return run_on_blocking_pool(*runtime, job); });
  };
}

}  // namespace

ChatLaneHost::ChatLaneHost(PersistedLanes persisted, ports::AppPaths paths)
    : lanes_(std::make_shared<ChatLaneState>(std::move(persisted), std::move(paths))),
      events_(std::make_shared<NamedMutex<std::shared_ptr<ports::EventSink>>>("Chat lane event sink lock")),
      watcher_starter_(std::make_shared<NamedMutex<WindowWatcherStarter>>("Chat lane window watcher lock")) {}

void ChatLaneHost::set_window_watcher_starter(WindowWatcherStarter starter) {
  auto slot = watcher_starter_->lock();
  if (!slot.ok()) return;
  **slot = std::move(starter);
}

WindowWatcherStarter ChatLaneHost::window_watcher_starter() const {
  auto slot = watcher_starter_->lock();
  if (!slot.ok()) return {};
  return **slot;
}

void ChatLaneHost::attach(std::shared_ptr<ports::EventSink> events, runtime::Runtime* runtime) {
  lanes_->saves.set_job_runner(blocking_pool_runner(runtime));
  auto slot = events_->lock();
  if (!slot.ok()) return;
  **slot = std::move(events);
}

void ChatLaneHost::emit(const std::string& event, const Json& payload) const {
  std::shared_ptr<ports::EventSink> events;
  if (auto slot = events_->lock(); slot.ok()) events = **slot;
  if (events) (void)events->emit(event, payload);
}

WindowLayout ChatLaneHost::window_layout(const std::string& label) const {
  auto layouts = lanes_->layouts.lock();
  if (!layouts.ok()) return WindowLayout::Classic;
  const auto it = (*layouts)->find(trimmed(label));
  return it == (*layouts)->end() ? WindowLayout::Classic : it->second;
}

std::shared_ptr<ChatLaneHost> new_chat_lane_host(const ports::AppPaths& paths) {
  auto host = std::make_shared<ChatLaneHost>(load_chat_lane_state(paths), paths);
  remember_folders_on_disk(host->lanes(), load_written_folders(paths));
  return host;
}

}  // namespace quorvex::lanes
