#include "registry/host_turn_dispatch.h"

#include "support/text.h"
#include "support/uuid.h"

namespace quorvex::turn {

Result<std::pair<std::string, HostTurnReplyReceiver>> open_pending_host_turn_request(
    const HostTurnDispatch& dispatch, std::string_view thread_id, std::string_view turn_id) {
  auto [sender, receiver] = open_host_turn_reply_channel();
  std::string request_id = new_uuid_v4();
  auto pending = dispatch.inner().pending.lock();
  if (!pending.ok()) return Err(kHostTurnPendingLockPoisoned);
  PendingHostTurnRequest entry{trimmed(thread_id), trimmed(turn_id), std::move(sender)};
  entry.order = ++dispatch.inner().raised;
  (*pending)->insert_or_assign(request_id, std::move(entry));
  return std::pair<std::string, HostTurnReplyReceiver>(std::move(request_id), std::move(receiver));
}

Result<std::optional<PendingHostTurnRequest>> take_pending_host_turn_request(const HostTurnDispatch& dispatch,
                                                                             std::string_view request_id) {
  const std::string id = trimmed(request_id);
  if (id.empty()) return Err("requestId is required.");
  auto pending = dispatch.inner().pending.lock();
  if (!pending.ok()) return Err(kHostTurnPendingLockPoisoned);
  auto found = (*pending)->find(id);
  if (found == (*pending)->end()) return std::optional<PendingHostTurnRequest>();
  std::optional<PendingHostTurnRequest> taken(std::move(found->second));
  (*pending)->erase(found);
  return taken;
}

void set_host_turn_bus_mirror(const HostTurnDispatch& dispatch, HostTurnBusMirror mirror) {
  auto held = dispatch.inner().bus_mirror.lock();
  if (!held.ok()) return;
  **held = std::move(mirror);
}

void post_host_turn_bus_message(const HostTurnDispatch& dispatch, std::string_view action, const Json& body) {
  const std::string name = trimmed(action);
  if (name.empty()) return;
  HostTurnBusMirror mirror;
  if (auto held = dispatch.inner().bus_mirror.lock(); held.ok()) mirror = **held;
  if (mirror) mirror(name, body);
}

std::shared_ptr<HostTurnDispatchInner> new_host_turn_dispatch() {
  return std::make_shared<HostTurnDispatchInner>();
}

}  // namespace quorvex::turn
