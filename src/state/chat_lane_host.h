#pragma once
// The managed state of the chat lanes: the shared lane state and a slot for
// the application handle through which lane events are emitted.

#include <functional>
#include <memory>
#include <string>

#include "state/chat_lane_state.h"
#include "support/named_mutex.h"
#include "support/result.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::state {

// Starts (or restarts) a window's workspace watcher on a folder; supplied by
// the desktop registry's owner at setup.
using WindowWatcherStarter =
    std::function<Status(shell::App& app, const std::string& window_label, const std::string& folder)>;

class ChatLaneHost {
 public:
  explicit ChatLaneHost(PersistedLanes persisted = {});

  ChatLaneState& lanes() { return *lanes_; }
  std::shared_ptr<ChatLaneState> shared_lanes() const { return lanes_; }

  // Stores the handle, replacing an earlier one; dropped when the slot's lock
  // is poisoned. From then on the bindings file is written on the handle's
  // blocking pool (without a handle, on the thread that changed the lanes).
  void set_lane_app_handle(shell::App* app);
  void attach_app_handle(shell::App* app) { set_lane_app_handle(app); }
  // The stored handle, or nullptr (also when the slot's lock is poisoned).
  shell::App* lane_app_handle() const;

  // The window watcher used after a desk change; without one that step is skipped.
  void set_window_watcher_starter(WindowWatcherStarter starter);
  WindowWatcherStarter window_watcher_starter() const;

  // The window's layout; classic when unset or when the layout lock is poisoned.
  WindowLayout window_layout(const std::string& label) const;

 private:
  std::shared_ptr<ChatLaneState> lanes_;
  std::shared_ptr<NamedMutex<shell::App*>> app_slot_;
  std::shared_ptr<NamedMutex<WindowWatcherStarter>> watcher_starter_;
};

// The host with the lane state read from the bindings file.
std::shared_ptr<ChatLaneHost> new_chat_lane_host();

}  // namespace quorvex::state
