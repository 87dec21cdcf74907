#include "state/chat_lane_host.h"

#include "shell/app.h"
#include "state/chat_lane_persist.h"
#include "support/text.h"

namespace quorvex::state {
namespace {

runtime::Task<void> run_on_blocking_pool(runtime::Runtime& runtime, std::function<void()> job) {
  co_await runtime.run_blocking(std::move(job));
}

// Writes of the bindings file go to the application's blocking pool.
LaneSaveQueue::JobRunner blocking_pool_runner(shell::App* app) {
  if (app == nullptr) return {};
  return [app](std::function<void()> job) {
    runtime::Runtime& runtime = app->runtime();
    runtime.spawn([&runtime, job = std::move(job)] { return run_on_blocking_pool(runtime, job); });
  };
}

}  // namespace

ChatLaneHost::ChatLaneHost(PersistedLanes persisted)
    : lanes_(std::make_shared<ChatLaneState>(std::move(persisted))),
      app_slot_(std::make_shared<NamedMutex<shell::App*>>("Chat lane app handle lock", nullptr)),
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

void ChatLaneHost::set_lane_app_handle(shell::App* app) {
  lanes_->saves.set_job_runner(blocking_pool_runner(app));
  auto slot = app_slot_->lock();
  if (!slot.ok()) return;
  **slot = app;
}

shell::App* ChatLaneHost::lane_app_handle() const {
  auto slot = app_slot_->lock();
  if (!slot.ok()) return nullptr;
  return **slot;
}

WindowLayout ChatLaneHost::window_layout(const std::string& label) const {
  auto layouts = lanes_->layouts.lock();
  if (!layouts.ok()) return WindowLayout::Classic;
  const auto it = (*layouts)->find(trimmed(label));
  return it == (*layouts)->end() ? WindowLayout::Classic : it->second;
}

std::shared_ptr<ChatLaneHost> new_chat_lane_host() {
  return std::make_shared<ChatLaneHost>(load_chat_lane_state());
}

}  // namespace quorvex::state
