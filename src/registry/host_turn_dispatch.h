#pragma once
// Host-turn requests between turns and windows: the pending requests awaiting a window's reply, the
// mirror for a remote device, and the window routing (registry/window_routing.h) the turns share.
// Ids are trimmed first. Each map has its own lock and no operation holds two; a poisoned pending
// map reports its own error.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "registry/live_turns.h"
#include "registry/window_routing.h"
#include "support/json.h"
#include "support/named_mutex.h"
#include "support/result.h"
#include "registry/host_turn_reply_channel.h"

namespace quorvex::turn {

inline constexpr const char* kHostTurnPendingLockPoisoned = "Host turn pending lock poisoned.";

// A request a turn raised and waits on: its chat and turn, and where the answer goes.
struct PendingHostTurnRequest {
  std::string thread_id;
  std::string turn_id;
  std::optional<HostTurnReplySender> reply;
  // The window it was sent to and the event it was sent as, so that a reloaded page is asked again.
  std::string window_label;
  Json event;
  // The order the requests were raised in, oldest first.
  std::uint64_t order = 0;
};

// Where host-turn messages are mirrored for a remote device: an action and its body. Installed by
// whoever relays them (the remote-control gateway); without one nothing is mirrored.
using HostTurnBusMirror = std::function<void(const std::string& action, const Json& body)>;

struct HostTurnDispatchInner {
  NamedMutex<std::map<std::string, PendingHostTurnRequest>> pending{kHostTurnPendingLockPoisoned};
  std::uint64_t raised = 0;  // under the pending lock
  registry::WindowRouting routing;
  NamedMutex<HostTurnBusMirror> bus_mirror{"host turn bus mirror lock"};
  NamedMutex<LiveTurns> live_turns{"host turn live turns lock"};
};

// A handle over shared inner state; copies share it.
class HostTurnDispatch {
 public:
  explicit HostTurnDispatch(std::shared_ptr<HostTurnDispatchInner> inner) : inner_(std::move(inner)) {}
  HostTurnDispatchInner& inner() const { return *inner_; }
  registry::WindowRouting& routing() const { return inner_->routing; }

 private:
  std::shared_ptr<HostTurnDispatchInner> inner_;
};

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

// The inner state with its maps empty.
std::shared_ptr<HostTurnDispatchInner> new_host_turn_dispatch();

}  // namespace quorvex::turn
