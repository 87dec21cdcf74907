#include "registry/window_routing.h"

#include "support/text.h"

namespace quorvex::registry {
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

const Json* first_present_member(const Json& payload, std::initializer_list<const char*> keys) {
  if (!payload.is_object()) return nullptr;
  for (const char* key : keys) {
    if (auto found = payload.find(key); found != payload.end()) return &*found;
  }
  return nullptr;
}

}  // namespace

void bind_thread_window(WindowRouting& routing, std::string_view thread_id, std::string_view label) {
  store(routing.thread_windows, thread_id, label);
}

void unbind_thread_window(WindowRouting& routing, std::string_view thread_id) {
  erase(routing.thread_windows, thread_id);
}

std::optional<std::string> lookup_thread_window(WindowRouting& routing, std::string_view thread_id) {
  return lookup(routing.thread_windows, thread_id);
}

void bind_job_window(WindowRouting& routing, std::string_view job_id, std::string_view label) {
  store(routing.job_windows, job_id, label);
}

void unbind_job_window(WindowRouting& routing, std::string_view job_id) { erase(routing.job_windows, job_id); }

std::optional<std::string> lookup_job_window(WindowRouting& routing, std::string_view job_id) {
  return lookup(routing.job_windows, job_id);
}

void set_host_turn_ready(WindowRouting& routing, std::string_view label,
                         const std::optional<std::string>& workspace_root) {
  const std::string root = workspace_root ? trimmed(*workspace_root) : "";
  if (root.empty()) {
    erase(routing.ready, label);
  } else {
    store(routing.ready, label, root);
  }
}

void mark_host_turn_ready(WindowRouting& routing, std::string_view label,
                          const std::optional<std::string>& workspace_root) {
  std::string root = workspace_root ? trimmed(*workspace_root) : "";
  if (root.empty()) root = kNoWorkspaceMarker;
  set_host_turn_ready(routing, label, root);
}

bool is_host_turn_ready(WindowRouting& routing, std::string_view label) {
  return host_turn_ready_root(routing, label).has_value();
}

std::optional<std::string> host_turn_ready_root(WindowRouting& routing, std::string_view label) {
  return lookup(routing.ready, label);
}

std::string first_present_text(const Json& payload, std::initializer_list<const char*> keys) {
  const Json* value = first_present_member(payload, keys);
  if (value == nullptr || !value->is_string()) return "";
  return trimmed(value->get_ref<const std::string&>());
}

Result<std::string> resolve_payload_window(WindowRouting& routing, const Json& payload) {
  if (const Json* label = first_present_member(payload, {"windowLabel", "window_label"});
      label != nullptr && label->is_string()) {
    std::string named = trimmed(label->get_ref<const std::string&>());
    if (!named.empty()) return named;
  }
  const std::string chat_id = first_present_text(payload, {"threadId", "thread_id", "chatId", "chat_id"});
  if (auto bound = lookup_thread_window(routing, chat_id)) return *bound;
  const std::string job_id = first_present_text(payload, {"jobId", "job_id"});
  if (auto bound = lookup_job_window(routing, job_id)) return *bound;
  if (!chat_id.empty()) return Err("No Quorvex window is bound to chat `" + chat_id + "`.");
  if (!job_id.empty()) return Err("No Quorvex window is bound to Roduzazed job `" + job_id + "`.");
  return Err("Host turn request has no windowLabel / chatId / jobId owning window.");
}

}  // namespace quorvex::registry
