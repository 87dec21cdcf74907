#pragma once
// The managed state of the chat lanes: the shared lane state, and what the
// lanes reach outside themselves once the application attaches it: where lane
// events go and the pool that writes the bindings file.

#include <functional>
#include <memory>
#include <string>

#include "lanes/chat_lane_state.h"
#include "ports/app_paths.h"
#include "ports/event_sink.h"
#include "runtime/runtime.h"
#include "support/named_mutex.h"
#include "support/result.h"

namespace quorvex::lanes {

// Starts (or restarts) a window's workspace watcher on a folder; supplied by
// the desktop registry's owner at setup.
using WindowWatcherStarter = std::function<Status(const std::string& window_label, const std::string& folder)>;

class ChatLaneHost {
 public:
  explicit ChatLaneHost(PersistedLanes persisted = {}, ports::AppPaths paths = {});

  ChatLaneState& lanes() { return *lanes_; }
  std::shared_ptr<ChatLaneState> shared_lanes() const { return lanes_; }
  // The application's folders the lanes were made with.
  const ports::AppPaths& paths() const { return lanes_->paths; }

  // Where lane events go and the runtime whose blocking pool writes the bindings file, replacing
  // what was attached before. Until then events are dropped and the file is written on the
  // thread that changed the lanes.
  void attach(std::shared_ptr<ports::EventSink> events, runtime::Runtime* runtime);

  // Sends a lane event to every window; dropped before attach() and when delivery fails.
  void emit(const std::string& event, const Json& payload) const;

  // The window watcher used after a desk change; without one that step is skipped.
  void set_window_watcher_starter(WindowWatcherStarter starter);
  WindowWatcherStarter window_watcher_starter() const;

  // The window's layout; classic when unset or when the layout lock is poisoned.
  WindowLayout window_layout(const std::string& label) const;

 private:
  std::shared_ptr<ChatLaneState> lanes_;
  std::shared_ptr<NamedMutex<std::shared_ptr<ports::EventSink>>> events_;
  std::shared_ptr<NamedMutex<WindowWatcherStarter>> watcher_starter_;
};

// The host with the lane state read from the bindings file of the data folder.
std::shared_ptr<ChatLaneHost> new_chat_lane_host(const ports::AppPaths& paths);

}  // namespace quorvex::lanes
