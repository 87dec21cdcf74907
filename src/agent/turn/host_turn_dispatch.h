#pragma once
// Routing of host-turn requests between turns and windows: the pending requests awaiting a
// window's reply, the windows that are ready, and which window a job or a chat thread talks to.
// Every id and label is trimmed first; an operation whose id or label is blank changes nothing and
// answers none or false. Each map has its own lock and no operation holds two; a poisoned lock of
// the ready, job or thread map reads as an empty map, while the pending map reports its own.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/json.h"
#include "support/named_mutex.h"
#include "support/result.h"
#include "agent/turn/host_turn_reply_channel.h"

namespace quorvex::turn {

inline constexpr const char* kHostTurnPendingLockPoisoned = "Host turn pending lock poisoned.";
// The ready-map value of a window that listens for host turns without a workspace.
inline constexpr std::string_view kNoWorkspaceMarker = "__vantor_no_workspace__";

// A request a turn raised and waits on: its chat and turn, and where the answer goes.
struct PendingHostTurnRequest {
  std::string thread_id;
  std::string turn_id;
  std::optional<HostTurnReplySender> reply;
};

// Where host-turn messages are mirrored for a remote device: an action and its body. Installed by
// whoever relays them (the remote-control gateway); without one nothing is mirrored.
using HostTurnBusMirror = std::function<void(const std::string& action, const Json& body)>;

struct HostTurnDispatchInner {
  NamedMutex<std::map<std::string, PendingHostTurnRequest>> pending{kHostTurnPendingLockPoisoned};
  NamedMutex<std::map<std::string, std::string>> ready{"host turn ready lock"};             // label -> root
  NamedMutex<std::map<std::string, std::string>> job_windows{"host turn job window lock"};  // job -> label
  NamedMutex<std::map<std::string, std::string>> thread_windows{
      "host turn thread window lock"};  // thread -> label
  NamedMutex<HostTurnBusMirror> bus_mirror{"host turn bus mirror lock"};
};

// A handle over shared inner state; copies share it.
class HostTurnDispatch {
 public:
  explicit HostTurnDispatch(std::shared_ptr<HostTurnDispatchInner> inner) : inner_(std::move(inner)) {}
  HostTurnDispatchInner& inner() const { return *inner_; }

 private:
  std::shared_ptr<HostTurnDispatchInner> inner_;
};

// Host-turn requests of the thread go to the window from now on (replacing an older binding).
void bind_thread_window(const HostTurnDispatch& dispatch, std::string_view thread_id, std::string_view label);
void unbind_thread_window(const HostTurnDispatch& dispatch, std::string_view thread_id);
std::optional<std::string> lookup_thread_window(const HostTurnDispatch& dispatch, std::string_view thread_id);
void bind_job_window(const HostTurnDispatch& dispatch, std::string_view job_id, std::string_view label);
void unbind_job_window(const HostTurnDispatch& dispatch, std::string_view job_id);
std::optional<std::string> lookup_job_window(const HostTurnDispatch& dispatch, std::string_view job_id);

// With a root that is not blank: the window is ready with that (trimmed) root; otherwise it is no
// longer ready.
void set_host_turn_ready(const HostTurnDispatch& dispatch, std::string_view label,
                         const std::optional<std::string>& workspace_root);
// Always leaves the window ready: with the trimmed root, or the no-workspace marker.
void mark_host_turn_ready(const HostTurnDispatch& dispatch, std::string_view label,
                          const std::optional<std::string>& workspace_root);
bool is_host_turn_ready(const HostTurnDispatch& dispatch, std::string_view label);
// The ready window's root (or the marker); none when it is not ready.
std::optional<std::string> host_turn_ready_root(const HostTurnDispatch& dispatch, std::string_view label);

// Registers a pending request of the chat and turn under a fresh request id; the id and the end the
// turn waits on, or kHostTurnPendingLockPoisoned.
Result<std::pair<std::string, HostTurnReplyReceiver>> open_pending_host_turn_request(
    const HostTurnDispatch& dispatch, std::string_view thread_id, std::string_view turn_id);
// Takes the pending request of the trimmed id out of the map (a waiter that gives up removes its
// own); none when there is none. Errors: "requestId is required.", kHostTurnPendingLockPoisoned.
Result<std::optional<PendingHostTurnRequest>> take_pending_host_turn_request(const HostTurnDispatch& dispatch,
                                                                             std::string_view request_id);

// Installs (or, with an empty function, removes) the mirror; sends one message through it.
void set_host_turn_bus_mirror(const HostTurnDispatch& dispatch, HostTurnBusMirror mirror);
void post_host_turn_bus_message(const HostTurnDispatch& dispatch, std::string_view action, const Json& body);

// The inner state with its four maps empty.
std::shared_ptr<HostTurnDispatchInner> new_host_turn_dispatch();

}  // namespace quorvex::turn
