#include "agent/turn/host_turn_dispatch.h"

#include "support/text.h"
#include "support/uuid.h"

namespace quorvex::turn {
namespace {

using WindowMap = NamedMutex<std::map<std::string, std::string>>;

void store(WindowMap& map, std::string_view key, std::string_view value) {
  const std::string id = trimmed(key);
  const std::string label = trimmed(value);
  if (id.empty() || label.empty()) return;
  auto held = map.lock();
  if (!held.ok()) return;
  (**held)[id] = label;
}

void erase(WindowMap& map, std::string_view key) {
  const std::string id = trimmed(key);
  if (id.empty()) return;
  auto held = map.lock();
  if (!held.ok()) return;
  (*held)->erase(id);
}

std::optional<std::string> lookup(WindowMap& map, std::string_view key) {
  const std::string id = trimmed(key);
  if (id.empty()) return std::nullopt;
  auto held = map.lock();
  if (!held.ok()) return std::nullopt;
  auto found = (*held)->find(id);
  if (found == (*held)->end()) return std::nullopt;
  return found->second;
}

}  // namespace

void bind_thread_window(const HostTurnDispatch& dispatch, std::string_view thread_id,
                        std::string_view label) {
  store(dispatch.inner().thread_windows, thread_id, label);
}

void unbind_thread_window(const HostTurnDispatch& dispatch, std::string_view thread_id) {
  erase(dispatch.inner().thread_windows, thread_id);
}

std::optional<std::string> lookup_thread_window(const HostTurnDispatch& dispatch,
                                                std::string_view thread_id) {
  return lookup(dispatch.inner().thread_windows, thread_id);
}

void bind_job_window(const HostTurnDispatch& dispatch, std::string_view job_id, std::string_view label) {
  store(dispatch.inner().job_windows, job_id, label);
}

void unbind_job_window(const HostTurnDispatch& dispatch, std::string_view job_id) {
  erase(dispatch.inner().job_windows, job_id);
}

std::optional<std::string> lookup_job_window(const HostTurnDispatch& dispatch, std::string_view job_id) {
  return lookup(dispatch.inner().job_windows, job_id);
}

void set_host_turn_ready(const HostTurnDispatch& dispatch, std::string_view label,
                         const std::optional<std::string>& workspace_root) {
  const std::string root = workspace_root ? trimmed(*workspace_root) : "";
  if (root.empty()) {
    erase(dispatch.inner().ready, label);
  } else {
    store(dispatch.inner().ready, label, root);
  }
}

void mark_host_turn_ready(const HostTurnDispatch& dispatch, std::string_view label,
                          const std::optional<std::string>& workspace_root) {
  std::string root = workspace_root ? trimmed(*workspace_root) : "";
  if (root.empty()) root = kNoWorkspaceMarker;
  set_host_turn_ready(dispatch, label, root);
}

bool is_host_turn_ready(const HostTurnDispatch& dispatch, std::string_view label) {
  return host_turn_ready_root(dispatch, label).has_value();
}

std::optional<std::string> host_turn_ready_root(const HostTurnDispatch& dispatch, std::string_view label) {
  return lookup(dispatch.inner().ready, label);
}

Result<std::pair<std::string, HostTurnReplyReceiver>> open_pending_host_turn_request(
    const HostTurnDispatch& dispatch, std::string_view thread_id, std::string_view turn_id) {
  auto [sender, receiver] = open_host_turn_reply_channel();
  std::string request_id = new_uuid_v4();
  auto pending = dispatch.inner().pending.lock();
  if (!pending.ok()) return Err(kHostTurnPendingLockPoisoned);
  (*pending)->insert_or_assign(
      request_id, PendingHostTurnRequest{trimmed(thread_id), trimmed(turn_id), std::move(sender)});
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
