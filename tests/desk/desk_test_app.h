#pragma once
// A headless application with the state the desk operations use (desktop registry, chat lane host,
// host-turn dispatch), HOME and the XDG folders in a temporary folder, every emitted event kept,
// and the host's window watcher wired to the registry as at start-up (each start counted).

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "brain/history_stores.h"
#include "desk/desk_context.h"
#include "lanes/chat_lane_host.h"
#include "platform/headless/headless_backend.h"
#include "registry/app_registry.h"
#include "registry/registry_fixture.h"
#include "registry/window_registry.h"
#include "runtime/runtime.h"
#include "shell/app.h"
#include "testing/headless_test_app.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::desk {

class DeskTestApp {
 public:
  DeskTestApp() {
    registry_ = std::make_shared<registry::AppRegistry>(folders_.app_paths());
    host_ = std::make_shared<lanes::ChatLaneHost>(lanes::PersistedLanes{}, folders_.app_paths());
    dispatch_ = std::make_shared<turn::HostTurnDispatch>(turn::new_host_turn_dispatch());
    app_->state().manage(registry_);
    app_->state().manage(host_);
    app_->state().manage(dispatch_);
    app_->state().manage(history_);
    host_->attach(test_app_.shared_ports(), &app_->runtime());
    host_->set_window_watcher_starter([this](const std::string& label, const std::string& folder) -> Status {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++watcher_starts_;
      }
      auto attached = registry::ensure_window_watcher(*registry_, label, folder);
      if (!attached.ok()) return Err(attached.error());
      return {};
    });
  }

  shell::App& app() { return *app_; }
  // What the desk operations work with, served by this application.
  DeskContext ctx() {
    return DeskContext{*host_, *registry_, *dispatch_, test_app_.ports(), test_app_.ports(), *history_};
  }
  // Runs the task `make_task` makes on the application's runtime while its loop runs (a folder
  // dialog the task awaits is shown on that loop) and returns what the task returned; the loop
  // ends once the task has (once per application).
  template <class T>
  T run_task_in_loop(const std::function<runtime::Task<T>(shell::App&)>& make_task) {
    std::optional<T> result;
    app_->set_setup_hook([&make_task, &result](shell::App& app) -> Status {
      app.runtime().spawn([&make_task, &result, &app]() -> runtime::Task<void> {
        result.emplace(co_await make_task(app));
        app.exit(0);
      });
      return {};
    });
    (void)app_->run({});
    return std::move(result).value();
  }
  platform::HeadlessBackend& backend() { return *backend_; }
  lanes::ChatLaneState& lanes() { return host_->lanes(); }
  registry::AppRegistry& registry() { return *registry_; }
  const registry::RegistryFolders& folders() const { return folders_; }
  const ports::AppPaths& app_paths() const { return folders_.app_paths(); }

  // A real folder below the temporary folder, by its canonical path.
  std::string folder(const std::string& name) const {
    const auto path = std::filesystem::canonical(folders_.temp()) / "projects" / name;
    std::filesystem::create_directories(path);
    return path.string();
  }

  std::vector<shell::EventMessage> events() { return test_app_.events(); }
  std::vector<std::string> event_names() { return test_app_.event_names(); }
  void clear_events() { (void)test_app_.take_events(); }
  int watcher_starts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return watcher_starts_;
  }
  // The window the host-turn dispatch routes the thread to; empty when none.
  std::string thread_window(const std::string& thread_id) {
    auto windows = dispatch_->routing().thread_windows.lock();
    if (!windows.ok()) return "<poisoned>";
    auto found = (*windows)->find(thread_id);
    return found == (*windows)->end() ? std::string() : found->second;
  }
  // The workspace root of the window's registry entry; empty when none.
  std::string registry_root(const std::string& label) {
    auto windows = registry_->lock_windows();
    if (!windows.ok()) return "<poisoned>";
    const auto& root = (**windows)[label].workspace_root;
    return root ? root->string() : std::string();
  }

 private:
  registry::RegistryFolders folders_;  // first: the folders are there before anything uses them
  quorvex::testing::HeadlessTestApp test_app_;
  platform::HeadlessBackend* backend_ = &test_app_.backend();
  shell::App* app_ = &test_app_.app();
  std::shared_ptr<registry::AppRegistry> registry_;
  std::shared_ptr<lanes::ChatLaneHost> host_;
  std::shared_ptr<turn::HostTurnDispatch> dispatch_;
  std::shared_ptr<brain::HistoryStores> history_ = std::make_shared<brain::HistoryStores>();
  std::mutex mutex_;
  int watcher_starts_ = 0;
};

}  // namespace quorvex::desk
